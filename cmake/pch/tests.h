// Precompiled for the test programs: the widget set, GoogleTest and the Qt test helpers.
#pragma once
#include "qt_widgets.h"
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include "support/qt_printers.h"
