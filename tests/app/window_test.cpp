#include "window_test.h"

#include <QTest>

void WindowTest::initTestCase()
{
    queues_.emplace(rawQueues_, pageQueues_);
    setUpTestCase();
}

void WindowTest::init()
{
    for (const QString& name : rawQueues_ + pageQueues_) printer(name).clear();
    setUp();
}

void WindowTest::cleanup()
{
    tearDown();
    QTRY_VERIFY(noVisibleTopLevel());
}
