#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include "modules/configuracoes/configuracoes_menu.h"
#include "shared/components/menu/menu_item.h"
#include "shared/stores/observable.h"

// The settings hub: which areas are on, the menu built from them, the search over it.
class ConfiguracoesController {
public:
    struct Dependencias {
        std::shared_ptr<IConfiguracoesService> service;
        // The company record's kind when the hub opens; true without a record.
        bool isPessoaJuridica = true;
        // Whether an NF-e/NFC-e settings record exists (blocking, run off the UI thread).
        std::function<bool()> nfceConfigurada;
        // Whether a newer version is published.
        std::function<QCoro::Task<bool>()> needUpdate;
        // Whether a path resolves in the route table: an entry never leads nowhere.
        std::function<bool(const QString& path)> rotaExiste;
        // Opens a page over the hub; completes when it closes.
        std::function<QCoro::Task<void>(const QString& path)> abrir;
        // "Atualização disponível"; shows its own errors.
        std::function<QCoro::Task<void>(QWidget* context)> onUpdate;
    };

    explicit ConfiguracoesController(Dependencias dependencias);
    ~ConfiguracoesController() { *vivo_ = false; }

    Observable<std::optional<ConfiguracoesResumoDto>> configuracoesResumoDto;
    Observable<QString> search;  // null: no search yet
    Observable<bool> updateAvailable{false};
    Observable<bool> nfceConfigurada{false};
    // Counts the menu's rebuilds (the entries shown or their badges changed).
    Observable<int> versaoMenu{0};
    const bool isPessoaJuridica;

    // The start-up checks, not awaited: update, NF-e record, summary.
    void iniciar();
    QCoro::Task<void> checkUpdate();
    QCoro::Task<void> checkNfceConfigurada();
    // A failure is logged and the previous summary kept.
    QCoro::Task<void> carregarConfiguracoesResumo();

    QString setSearch(const QString& text);
    // The search split at each single blank (empty words kept); empty without a search.
    QStringList matches() const;
    // The whole menu: nine groups, entries with their visible and enabled flags.
    const std::vector<MenuGrupo>& menuGrupos() const { return grupos_; }
    // The groups to show for the search (the whole menu for a blank one).
    std::vector<MenuGrupo> menuGruposDisplay() const;
    // Whether an entry stays for every non-blank word.
    static bool corresponde(const MenuItem& item, const QStringList& palavras);
    // The menu entry behind a menu item, by its key.
    const ConfiguracoesEntrada* entrada(const QString& key) const;

private:
    void reconstruir();
    QCoro::Task<void> abrirEntrada(ConfiguracoesEntrada entrada, QWidget* context);
    Dependencias deps_;
    std::vector<MenuGrupo> grupos_;
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
