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
    explicit PrivateQueues(const QStringList& names = {QStringLiteral("Kasir")})
    {
        for (const QString& name : names) {
            auto printer = std::make_unique<CapturePrinter>();
            cups.addRawQueue(name, printer->port());
            printers_.emplace(name, std::move(printer));
        }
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
    std::map<QString, std::unique_ptr<CapturePrinter>> printers_;
};
