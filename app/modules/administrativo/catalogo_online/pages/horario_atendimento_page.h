/*
 * Declares the opening-hours page and the dialog it opens for one day or for all of them. The page
 * shares a controller and its configuration store, while the dialog sees only a HorariosEdicao
 * session. Times go from the picker into the session, from there into the store on confirmation,
 * and back to the tiles through atualizar.
 */
#pragma once

#include <memory>
#include <optional>

#include "modules/administrativo/catalogo_online/components/catalogo_componentes.h"
#include "modules/administrativo/catalogo_online/dtos/catalogo_enums.h"
#include "shared/components/dialogs/default_dialog.h"
#include "shared/stores/observable.h"

class HorarioAtendimentoController;
class HorariosEdicao;
class LinhaCatalogo;
class QTime;

// One weekday's intervals, or one set for every weekday; nothing changes before "CONFIRMAR".
class HorarioAtendimentoDialog : public DefaultDialog {
    Q_OBJECT
public:
    // The picker of each time; none when it was closed without a time.
    using EscolherHora = std::function<QCoro::Task<std::optional<QTime>>(QWidget*, QString, QTime)>;
    HorarioAtendimentoDialog(QWidget* context, const QString& titulo, std::shared_ptr<HorariosEdicao> edicao);
    static QCoro::Task<void> show(QWidget* context, const QString& titulo, std::shared_ptr<HorariosEdicao> edicao);
    static void setEscolherHora(EscolherHora f);
    // Valid only while the dialog lives; the reference does not extend the session's life.
    HorariosEdicao& edicao() const { return *edicao_; }
    QCoro::Task<void> adicionar();
    // vivo counts live intervals from 0 in the order of linhas(), leaving deleted ones out; it is
    // valid until the next change.
    QCoro::Task<void> editar(int vivo);
    void remover(int vivo);
    QStringList linhas() const;

private:
    // Has to run after each successful change, because row buttons hold indexes.
    void montar();
    std::shared_ptr<HorariosEdicao> edicao_;
    // Holds the rows alone, so they can be cleared without touching the add button.
    QWidget* lista_ = nullptr;
};

// "Horário de atendimento": the seven weekday tiles and "Definir horário para todos os dias".
class HorarioAtendimentoPage : public CatalogoPagina {
    Q_OBJECT
public:
    HorarioAtendimentoPage(std::shared_ptr<HorarioAtendimentoController> controller, const ConfiguracaoCatalogoStore& store,
                           QWidget* parent = nullptr);
    ~HorarioAtendimentoPage() override;
    HorarioAtendimentoController& controller() const { return *c_; }
    // Null for a day without a tile.
    LinhaCatalogo* dia(EnumDiaAtendimento d) const;
    LinhaCatalogo* todosOsDias() const { return todos_; }
    // nullopt stands for all weekdays.
    QCoro::Task<void> abrirDia(std::optional<EnumDiaAtendimento> d);

protected:
    bool alterado() const override;
    QString mensagemSalvando() const override { return QStringLiteral("Salvando horário de atendimento..."); }
    QCoro::Task<bool> confirmar() override;
    QCoro::Task<void> gravar() override;
    QVariant resultado() const override;

private:
    void atualizar();
    // Declared before reacao_, so it is destroyed after it; the reaction uses a plain pointer to
    // this controller.
    std::shared_ptr<HorarioAtendimentoController> c_;
    LinhaCatalogo* todos_ = nullptr;
    // In the order of the configuration's days; atualizar matches by position.
    std::vector<std::pair<EnumDiaAtendimento, LinhaCatalogo*>> dias_;
    std::unique_ptr<Reaction<int>> reacao_;
    // Raised on each run of the reaction only so that its result is never equal to the previous
    // one.
    int versao_ = 0;
};
