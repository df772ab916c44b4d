#pragma once

#include <exception>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "platform_fakes.h"
#include "shared/plugins/share_plugin.h"
#include "shared/reports/report.h"
#include "shared/sqflite/sqlite_database.h"

namespace reports_test {

// Runs a task to its end and rethrows its error.
inline void concluir(QCoro::Task<void> task)
{
    std::exception_ptr erro;
    bool fim = false;
    auto driver = [](QCoro::Task<void> t, std::exception_ptr& e, bool& f) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            e = std::current_exception();
        }
        f = true;
    };
    auto rodando = driver(std::move(task), erro, fim);
    while (!fim) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (erro) std::rethrow_exception(erro);
}

// Scripted dialogs, link and opener behind the real share plugin.
struct ScriptedShare {
    platform_test::FakeShareUi ui;
    platform_test::FakeUrlOpener urls;
    platform_test::FakeUploader uploader;
    ShareServices services{ui, urls, uploader};
    SharePluginFilePicker plugin{services};

    ReportEnvironment environment(const QString& folder, const QDateTime& now)
    {
        ReportEnvironment env;
        env.folder = folder;
        env.now = [now] { return now; };
        env.services = &services;
        env.share = &plugin;
        return env;
    }
};

// Standard output of a tool run to its end; empty when it fails.
inline QString run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A row with the named columns; every other NOT NULL column without default gets 0 or ''.
inline void inserir(Database& db, const QString& tabela, QStringList cols, QVariantList vals)
{
    const auto info = db.query(QStringLiteral("PRAGMA table_info(%1)").arg(tabela));
    for (const auto& r : info) {
        const QString nome = r.text(u"name");
        if (cols.contains(nome) || r.integer(u"notnull") == 0 || !r.isNull(u"dflt_value")) continue;
        cols << nome;
        vals << (r.text(u"type").contains(QStringLiteral("TEXT")) ? QVariant(QString()) : QVariant(0));
    }
    QStringList marks;
    for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tabela, cols.join(','), marks.join(',')), vals);
}

}  // namespace reports_test
