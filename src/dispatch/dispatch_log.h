#pragma once
// Log category of the dispatch link: lost lines, swallowed handler errors, link changes.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDispatch)
