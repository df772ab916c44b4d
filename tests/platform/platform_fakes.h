/*
 * Test doubles for the sharing code, so that it can run with no dialog, browser or network behind
 * it. A test fills the public fields with the answers it wants, passes the fakes where the
 * interfaces are expected, and afterwards reads the counters and lists in which calls were
 * recorded. Nothing is reset between calls, so the records of one test add up in call order. The
 * two file helpers move whole byte arrays, which lets a test compare a copy with its source.
 */
#pragma once

#include <deque>
#include <optional>

#include <QFile>
#include <QStringList>
#include <QUrl>

#include "shared/plugins/dados_empresa_source.h"
#include "shared/plugins/share_services.h"

namespace platform_test {

// Scripted dialogs: each answer is taken once, in order; every call is recorded.
class FakeShareUi : public IShareUi {
public:
    bool context = true;
    // An entry of nullopt is a dismissed choice, the same answer that an exhausted queue gives.
    std::deque<std::optional<EnumSharingMode>> modes;
    std::deque<QString> savePaths;
    std::deque<QString> folders;

    int modeQuestions = 0;
    QStringList saveTitles, proposedNames;
    QStringList linksShown, documentsShown, filesSaved;
    int folderQuestions = 0;

    bool hasContext() const override { return context; }
    std::optional<EnumSharingMode> chooseShareMode() override
    {
        ++modeQuestions;
        return take(modes, std::optional<EnumSharingMode>());
    }
    QString getSaveFileName(const QString& title, const QString& proposedName) override
    {
        saveTitles << title;
        proposedNames << proposedName;
        return take(savePaths, QString());
    }
    QString getExistingDirectory() override
    {
        ++folderQuestions;
        return take(folders, QString());
    }
    void showDownloadLink(const QString& link, const QString& documentName) override
    {
        linksShown << link;
        documentsShown << documentName;
    }
    void showFileSaved(const QString& path) override { filesSaved << path; }

private:
    // A question with no answer left counts as cancelled rather than as an error: with one path
    // queued, the first call returns it and the second returns the fallback.
    template <typename T>
    static T take(std::deque<T>& q, T fallback)
    {
        if (q.empty()) return fallback;
        T v = q.front();
        q.pop_front();
        return v;
    }
};

class FakeUrlOpener : public IUrlOpener {
public:
    bool result = true;
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        opened << url;
        return result;
    }
};

class FakeUploader : public IFileUploader {
public:
    // Left unset, it plays an upload that gave no link.
    std::optional<QString> link;
    QList<QStringList> calls;
    QStringList names;
    std::optional<QString> shareFiles(const QStringList& files, const QString& documentName) override
    {
        calls << files;
        names << documentName;
        return link;
    }
};

class FakeEmpresa : public IDadosEmpresaSource {
public:
    std::optional<EmpresaResumo> empresa;
    std::optional<EmpresaResumo> dadosEmpresa() override { return empresa; }
};

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write also throws, so a test cannot go on with a truncated file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) throw std::runtime_error("write failed");
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like one with no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace platform_test
