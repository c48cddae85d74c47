// A private CUPS scheduler with raw queues whose printers capture every job,
// for a test in two lines:
//
//     PrivateQueues queues;  // the queue "Kasir"
//     EXPECT_EQ(queues.printer("Kasir").waitForOneJob(), expected);
#pragma once

#include "capture_printer.h"
#include "private_cups.h"

#include <QStringList>
#include <map>
#include <memory>
#include <stdexcept>

class PrivateQueues {
public:
    // Raw queues RAWNAMES and, for pictures printed as pages, queues with a
    // page driver PAGENAMES (their printers receive the driver's document).
    explicit PrivateQueues(const QStringList& rawNames = {QStringLiteral("Kasir")}, const QStringList& pageNames = {})
    {
        for (const QString& name : rawNames) cups.addRawQueue(name, add(name).port());
        for (const QString& name : pageNames) cups.addPageQueue(name, add(name).port());
    }

    // The capturing printer of the queue NAME.
    CapturePrinter& printer(const QString& name) const
    {
        const auto found = printers_.find(name);
        if (found == printers_.end()) throw std::logic_error(("no queue " + name).toStdString());
        return *found->second;
    }

    PrivateCups cups;

private:
    CapturePrinter& add(const QString& name)
    {
        return *printers_.emplace(name, std::make_unique<CapturePrinter>()).first->second;
    }
    std::map<QString, std::unique_ptr<CapturePrinter>> printers_;
};
