/*
 * Gives workflow enum values the text that QCOMPARE prints on a mismatch.
 */
#include "workflow_test_strings.h"

#include <QByteArray>

namespace {

template<class E> char *diagnostic(E value)
{
    // Qt Test frees this with delete[], so it needs a heap copy that outlives the temporary.
    return qstrdup(enumDiagnosticName(value).toUtf8().constData());
}

} // namespace

char *toString(WorkflowStatus value) { return diagnostic(value); }
char *toString(WorkflowAction value) { return diagnostic(value); }
char *toString(TransitionEvent value) { return diagnostic(value); }
char *toString(EntityStatus value) { return diagnostic(value); }
char *toString(PaperSide value) { return diagnostic(value); }
char *toString(DataFormat value) { return diagnostic(value); }
char *toString(ShipGroupItemStatus value) { return diagnostic(value); }
