#pragma once

#include "core/base/station_exception.h"

#include <QVariant>

#include <exception>
#include <optional>

/// A failure after the first steps of an operation went through on the server: what they did, in
/// the operator's words and as the record they left behind, and the failure of the step after them.
/// The page keeps that record, so that trying again goes on from there instead of asking the server
/// for what it has already done (which it refuses).
class PartlyDoneException : public StationException
{
public:
    /// `done` says what went through ("Label step started"); `record` is the entity as those steps
    /// left it (null when there is none to keep).
    PartlyDoneException(const QString &done, std::exception_ptr failure, QVariant record = {});

    QString done() const { return m_done; }
    std::exception_ptr failure() const { return m_failure; }
    const QVariant &record() const { return m_record; }

    /// What went through, then what failed: "Label step started; the label could not be fetched: No
    /// answer from … in time".
    QString operatorText(const RefusingService *pageService) const override;

private:
    QString m_done;
    std::exception_ptr m_failure;
    QVariant m_record;
};

/// The record a partly done operation left behind; null when `failure` is another failure or the
/// operation left none.
QVariant partlyDoneRecord(const std::exception_ptr &failure);

/// The record a partly done operation left behind, when `failure` is one that holds a T.
template<typename T> std::optional<T> partlyDoneRecord(const std::exception_ptr &failure)
{
    const QVariant record = partlyDoneRecord(failure);
    if (record.canConvert<T>())
        return record.value<T>();
    return std::nullopt;
}
