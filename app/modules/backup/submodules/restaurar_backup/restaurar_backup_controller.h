#pragma once

#include <functional>
#include <optional>

#include <QString>

class ImportFileDownloadService;
class RestaurarBackupService;

// The file picker of the restore, as the page provides it.
class IRestaurarBackupUi {
public:
    virtual ~IRestaurarBackupUi() = default;
    // Empty when nothing was chosen.
    virtual QString pickDbFile(const QString& title) = 0;
};

// The restored company as the success dialog shows it.
struct DadosEmpresaRestaurada {
    QString nome;
    QString cpfCnpj;
    QString razaoSocial;
    QString email;
    bool pessoaJuridica() const { return cpfCnpj.size() == 14; }
};

class RestaurarBackupController {
public:
    RestaurarBackupController(RestaurarBackupService& service, const ImportFileDownloadService& download)
        : service_(service), download_(download) {}

    void restaurarBackupDownload(const QString& link);
    void restaurarBackupDispositivo(IRestaurarBackupUi& ui);
    // The database file inside a ZIP: a "backup..." one first, else the first ".db". The other
    // entries are removed once unpacked; the chosen file is the caller's to remove.
    static QString extrairDbEmArquivoZip(const QString& zip);
    static std::optional<DadosEmpresaRestaurada> buscarDadosDaEmpresaDoBanco();
    // First failure of the link field, or empty.
    static QString validarLink(const QString& link);

private:
    RestaurarBackupService& service_;
    const ImportFileDownloadService& download_;
};
