// The base of every window test program: one private CUPS scheduler for the
// whole program, with raw queues whose printers capture every job ("Kasir"
// unless the test names others, or none at all), each printer emptied before
// each test, and no window left on screen after it.
//
//     class WindowPrintTest : public WindowTest { Q_OBJECT private slots: ... };
//     ... COMPARE_BYTES(printer().waitForOneJob(), expected);
#pragma once

#include "private_queues.h"
#include "window_fixture.h"

#include <QObject>
#include <QStringList>
#include <optional>

class WindowTest : public QObject {
    Q_OBJECT

public:
    // A scheduler without printers: nothing is printed, and the machine's own
    // scheduler is never asked.
    static inline const QStringList NoQueues{};

    // RAWQUEUES and PAGEQUEUES as PrivateQueues takes them.
    explicit WindowTest(QStringList rawQueues = {QStringLiteral("Kasir")}, QStringList pageQueues = {})
        : rawQueues_(std::move(rawQueues)), pageQueues_(std::move(pageQueues))
    {
    }

protected:
    // The capturing printer behind the queue NAME.
    CapturePrinter& printer(const QString& name = QStringLiteral("Kasir")) const { return queues_->printer(name); }
    PrivateCups& cups() { return queues_->cups; }

    // What a test program adds: once after the scheduler started, before
    // each test (its printers already emptied), after each test (before the
    // check that no window is left).
    virtual void setUpTestCase() {}
    virtual void setUp() {}
    virtual void tearDown() {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

private:
    QStringList rawQueues_;
    QStringList pageQueues_;
    // Started in initTestCase, where a failure fails the test program.
    std::optional<PrivateQueues> queues_;
};
