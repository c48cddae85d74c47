// The one way printer bytes leave the composer and the print job: a sink that
// takes each command or finished line as it is produced, unchanged, in order.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

class RawOutput {
public:
    virtual ~RawOutput() = default;
    virtual void write(QByteArrayView bytes) = 0;
};

// The bytes of one whole job, held once: the command line and the preview.
class ReceiptBytesOutput : public RawOutput {
public:
    void write(QByteArrayView bytes) override { all.append(bytes); }
    QByteArray all;
};

// Collects every write apart, for tests, the command line and the preview.
class MemoryOutput : public RawOutput {
public:
    void write(QByteArrayView bytes) override {
        writes.emplace_back(bytes.toByteArray());
        all.append(bytes);
    }
    std::vector<QByteArray> writes;
    QByteArray all;
};
