#pragma once

#include <QString>

/// What a scanned code is taken for before anything is looked up.
struct ScanCode {
    enum class Kind { Entity, Link, SignIn };

    Kind kind = Kind::Entity;
    /// The code to go on with: the "barcode" of a JSON code, else the whole code.
    QString text;

    /// Unwraps {"barcode": "..."}, ignores absolute URIs, tells entity codes from sign-in codes.
    static ScanCode classify(const QString &code);
    /// A scheme and a colon, and no fragment.
    static bool isAbsoluteUri(const QString &code);
    static constexpr qsizetype maxEntityCodeLength = 200;
};
