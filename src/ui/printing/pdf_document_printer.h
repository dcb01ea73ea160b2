#pragma once

class QPdfDocument;
class QPrinter;

/// Prints a loaded PDF on a printer: every page in the printer's page range (all when none is set),
/// scaled to the printable area with its proportions kept and centred, so the same document comes
/// out whole on A4 and on Letter. False when the printer cannot be painted on or the document has
/// no pages.
bool printPdfDocument(QPdfDocument &document, QPrinter &printer);
