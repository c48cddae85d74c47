// Speed of a print to a network receipt printer: a fifteen-panel receipt with
// a 384 x 384 logo, from the print command (the receipt built, the status
// asked, the bytes sent) until its last byte reached a printer on loopback
// that answers status requests at once. The target is at most 20 ms.
//
// The same print recorded in the journal (the entry "mengirim" before the
// first byte, its outcome after the last: two commits) may add at most 2 ms
// to the median. A recorded receipt is composed whole before it is sent;
// BM_PrintComposedFirst does that without the journal, so the difference
// between the two is the journal's own.
#include "bench_receipt.h"
#include "printers/print_job.h"
#include "prints/recorded_print.h"
#include "escpos/receipt.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers every DLE EOT at once with "ready" and counts the bytes that are
// not status requests.
class InstantPrinter {
public:
    InstantPrinter()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 4);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~InstantPrinter()
    {
        stopping_ = true;
        thread_.join();
        ::close(listen_);
    }
    QString name() const { return QStringLiteral("socket://127.0.0.1:%1").arg(port_); }

    // Waits until COUNT data bytes arrived since the last call.
    void waitForData(qsizetype count)
    {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return data_ >= count; });
        data_ -= count;
    }

private:
    void serve()
    {
        while (!stopping_) {
            pollfd pfd{listen_, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            QByteArray tail;
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                tail = (tail + QByteArray(buffer, n)).right(3);
                const bool request = tail.size() == 3 && tail[0] == '\x10' && tail[1] == '\x04';
                if (request) ::send(fd, "\x12", 1, MSG_NOSIGNAL);
                std::lock_guard lock(mutex_);
                data_ += n - (request ? 3 : 0);
                arrived_.notify_all();
            }
            ::close(fd);
        }
    }
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    qsizetype data_ = 0;
    std::thread thread_;
};

// Counts the bytes the job writes, to know when the printer has them all.
class CountingOutput : public RawOutput {
public:
    explicit CountingOutput(PrintJob& job) : job_(job) {}
    void write(QByteArrayView bytes) override
    {
        job_.write(bytes);
        count += bytes.size();
    }
    qsizetype count = 0;

private:
    PrintJob& job_;
};

// The benchmark receipt and a printer on loopback to print it to.
struct NetworkPrint {
    NetworkPrint()
    {
        request.printer = printer.name();
        request.statusReplies = StatusReplies::Answers;
    }
    QTemporaryDir dir;
    const Receipt receipt = fifteenPanelJob(writeLogo(dir));
    InstantPrinter printer;
    PrintRequest request;
};

void BM_PrintToNetworkPrinter(benchmark::State& state)
{
    NetworkPrint print;
    auto& [dir, receipt, printer, request] = print;
    for (auto _ : state) {
        auto job = PrintJob::begin(request);
        CountingOutput out(*job);
        writeReceipt(receipt, out);
        job->end();
        printer.waitForData(out.count);
    }
}
BENCHMARK(BM_PrintToNetworkPrinter)->Unit(benchmark::kMillisecond)->Repetitions(9);

// The same receipt composed whole before it is sent, as a recorded print
// does: what the journal's own work is measured against.
void BM_PrintComposedFirst(benchmark::State& state)
{
    NetworkPrint print;
    auto& [dir, receipt, printer, request] = print;
    for (auto _ : state) {
        const ComposedReceipt composed = composeReceipt(receipt)(QString());
        auto job = PrintJob::begin(request);
        job->write(composed.bytes);
        job->end();
        printer.waitForData(composed.bytes.size());
    }
}
BENCHMARK(BM_PrintComposedFirst)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_PrintRecorded(benchmark::State& state)
{
    NetworkPrint print;
    auto& [dir, receipt, printer, request] = print;
    Journal journal(dir.filePath(QStringLiteral("journal.sqlite")));
    JournalAttempt attempt;
    attempt.takesNumber = true;
    for (auto _ : state) {
        const ComposeReceipt compose = composeReceipt(receipt);
        qsizetype sent = 0;
        sendRecorded(journal, request, attempt, [&](const QString& number) {
            ComposedReceipt composed = compose(number);
            sent = composed.bytes.size();
            return composed;
        });
        printer.waitForData(sent);
    }
}
BENCHMARK(BM_PrintRecorded)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

int main(int argc, char** argv)
{
    // The journal's receipt numbers are kept in the settings: never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QGuiApplication app(argc, argv);  // the picture plugins
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
