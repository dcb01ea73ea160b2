#pragma once

#include <QString>

#include <exception>
#include <string>

/// Base of every failure the station raises itself; `text` is what the operator reads. Failures that
/// some caller tells apart derive from it next to what throws them (the services' refusals, the
/// message bus); the others are this class with a `Kind` that says what failed. `errorText` turns any
/// failure into operator text.
class StationException : public std::exception
{
public:
    enum class Kind {
        Station,
        /// No HTTP answer at all (refused connection, unknown host, bad address, time-out).
        Transport,
        /// A file or folder that cannot be read, written or created.
        FileSystem,
        /// A program archive that cannot be unpacked.
        Archive,
        /// A program that cannot be started.
        Process,
        /// A print job that cannot be written or handed to the print system.
        PrintJob,
        /// The program store is not configured, refused a request or sent something unusable.
        ProgramStore,
        /// A phantom barcode whose number part is not a decimal number.
        PhantomBarcode,
        /// A box or component of a press sheet whose order item has no position on the sheet.
        BoxingList,
        /// The server keeps accepting transitions without moving the step on.
        ProgressStalled,
    };

    explicit StationException(const QString &text);
    StationException(Kind kind, const QString &text);

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    const char *what() const noexcept override;

    /// What the operator at a page reads: the text, unless the kind knows better.
    virtual QString operatorText() const;

private:
    Kind m_kind = Kind::Station;
    QString m_text;
    std::string m_what;
};
