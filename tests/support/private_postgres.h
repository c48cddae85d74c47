// A private PostgreSQL server for tests: initdb and pg_ctl of the installed
// server, run as the postgres account on a temporary folder given to it. It
// listens on a Unix socket in that folder and on a free 127.0.0.1 port, where
// a role for the tests signs in with scram-sha-256. It is stopped and its
// folder removed at the end. The machine's own clusters are never touched.
//
//     PrivatePostgres server;                  // throws when it cannot start
//     server.writePgpass(home);                // the role's password, mode 0600
//     settings journalShared = server.url();   // postgresql://kasir@127.0.0.1:PORT/toko
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class PrivatePostgres {
public:
    static constexpr const char* Role = "kasir";
    static constexpr const char* Password = "rahasia-toko";
    static constexpr const char* Database = "toko";

    // Makes the cluster and starts it; throws std::runtime_error with the
    // server's log when either fails.
    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    int port() const { return port_; }
    // The address the program is given, without a password.
    QString url() const;

    // Writes HOME/.pgpass (mode 0600) holding the role's password for
    // 127.0.0.1 on any port: this server's, or a proxy's in front of it.
    void writePgpass(const QString& home) const;

    void stop();
    // Starts it again on the same port; throws std::runtime_error on failure.
    void start();

    // Runs SQL as the server's superuser over the Unix socket in the tests'
    // database; the rows, one a line, fields tab-separated. Throws
    // std::runtime_error when psql fails.
    QStringList query(const QString& sql) const;

private:
    QString bin(const char* program) const;
    // Runs PROGRAM of the server as the postgres account; its output.
    QByteArray runAsPostgres(const QString& program, const QStringList& arguments) const;
    QString log() const;

    QTemporaryDir dir_;
    int port_ = 0;
    bool running_ = false;
};
