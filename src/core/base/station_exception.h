#pragma once

#include <QString>

#include <exception>
#include <string>

class RefusingService;

/// Base of every failure the station raises itself; `text` is what the operator reads. Each kind
/// is declared next to what throws it; `errorText` turns any failure into operator text.
class StationException : public std::exception
{
public:
    explicit StationException(const QString &text);

    QString text() const { return m_text; }
    const char *what() const noexcept override;

    /// What the operator reads when the failure reached a page whose own service is `pageService`
    /// (null when none): the text, unless the kind knows better.
    virtual QString operatorText(const RefusingService *pageService) const;

private:
    QString m_text;
    std::string m_what;
};
