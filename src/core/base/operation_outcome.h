#pragma once

#include "core/base/error_text.h"

#include <QString>

#include <exception>
#include <utility>

/// How one try at a multi-step operation ended, for the page to render. Done: everything went
/// through; `record` is what the operation made. Partly done: the first steps are done on the
/// server (`wentThrough` says which when this try did them: "Label step started"), `left` is what
/// is not ("the label could not be fetched"); `record` is the entity as the server last reported
/// it, for the page to show. Failed: nothing went through and nothing new is known; `record` is what
/// the page passed in. Unless done, `failure` says why, and tapping `button` again goes on from
/// where it stopped: the flow remembers what went through and whether its last request got no
/// answer.
template<class T> struct OperationOutcome {
    enum class Kind { Done, PartlyDone, Failed };

    static OperationOutcome done(T record) { return {Kind::Done, std::move(record), {}, {}, {}, {}}; }
    static OperationOutcome partlyDone(T record, QString wentThrough, QString left, std::exception_ptr failure)
    {
        return {Kind::PartlyDone, std::move(record), std::move(wentThrough), std::move(left), std::move(failure), {}};
    }
    static OperationOutcome failed(T record, std::exception_ptr failure)
    {
        return {Kind::Failed, std::move(record), {}, {}, std::move(failure), {}};
    }

    bool isDone() const { return kind == Kind::Done; }
    /// Whether `record` is news from the server (done or partly done).
    bool hasNews() const { return kind != Kind::Failed; }
    /// The same ending told with another record (the page's view of what the operation left).
    template<class U> OperationOutcome<U> with(U other) const
    {
        return {typename OperationOutcome<U>::Kind(int(kind)), std::move(other), wentThrough, left, failure, button};
    }
    /// What the operator reads when not done ("" when done): "Label step started; the label could not be fetched:
    /// No answer from … in time", "Moved on: …: …", "The label could not be fetched: …".
    QString text() const
    {
        QString head = wentThrough;
        if (!left.isEmpty())
            head = head.isEmpty() ? left.at(0).toUpper() + left.mid(1) : head + QStringLiteral("; ") + left;
        if (!failure)
            return head;
        const QString why = errorText(failure, TextFor::Operator);
        return head.isEmpty() ? why : head + QStringLiteral(": ") + why;
    }

    Kind kind = Kind::Done;
    T record;
    QString wentThrough;
    QString left;
    std::exception_ptr failure;
    /// The button that goes on, when the flow knows it (the page's own button otherwise).
    QString button;
};
