#pragma once

#include <QString>

// Where a test keeps a screenshot to look at: the screenshots folder beside the test program,
// made when missing.
QString screenshotPath(const QString &name);
