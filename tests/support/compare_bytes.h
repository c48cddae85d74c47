// COMPARE_BYTES(actual, expected) for Qt tests: on a difference it shows both
// byte strings whole as hex dumps, where QCOMPARE shows a short prefix only.
#pragma once

#include "hex.h"

#include <QTest>

inline QString bytesMessage(const QByteArray& actual, const QByteArray& expected)
{
    qsizetype first = 0;
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) ++first;
    return QStringLiteral("first difference at byte %1\nactual:   %2\nexpected: %3")
        .arg(first)
        .arg(hexDump(actual), hexDump(expected));
}

#define COMPARE_BYTES(actual, expected)                                           \
    do {                                                                          \
        const QByteArray actual_ = (actual), expected_ = (expected);              \
        QVERIFY2(actual_ == expected_, qPrintable(bytesMessage(actual_, expected_))); \
    } while (false)
