/*
 * Declares the form that edits one print point and the dialog that asks before products move away
 * from another point. The page holds a shared controller, and its printer test, product choice and
 * kitchen-display linking are coroutines, so callers get a task to await. The module builds both:
 * it creates the page for the "adicionar" and "atualizar" routes and hands the dialog to the
 * controller as a callback.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "modules/administrativo/ponto_impressao_config/dtos/ponto_impressao_config_dto.h"
#include "shared/components/scaffolds/scaffold_form.h"

class ImpressoraCampoTexto;
class PontoImpressaoConfigCadastroController;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVariantAnimation;
class SwitchLinhaWidget;
class TamanhoBobinaImpressoraWidget;

// "Ponto de impressão": name and products, the network printer, the kitchen display link.
class PontoImpressaoConfigCadastroPage : public ScaffoldForm {
    Q_OBJECT
public:
    // `dto` is empty when the route brings no point, and `podeDeletar` is true unless the route
    // says otherwise.
    PontoImpressaoConfigCadastroPage(std::shared_ptr<PontoImpressaoConfigCadastroController> controller,
                                     std::optional<PontoImpressaoConfigDto> dto, bool podeDeletar, QWidget* parent = nullptr);
    ~PontoImpressaoConfigCadastroPage() override;

    QCoro::Task<void> imprimirTeste();
    // "Produtos": the product choice, then its rows into the controller.
    QCoro::Task<void> escolherProdutos();
    // Takes the text by value: the coroutine frame keeps its own copy while suspended, whatever
    // happens to the caller's string.
    QCoro::Task<void> vincular(QString codigo);
    QCoro::Task<void> desvincular();
    // The columns of slider stop `i` (0 to 10) for the width shown.
    static int colunasDaDivisao(bool oitenta, int i);
    // The other way round, from a column count to a slider stop, for the same width flag.
    static int divisaoDasColunas(bool oitenta, int colunas);

    ImpressoraCampoTexto* nome = nullptr;
    QPushButton* produtos = nullptr;
    QLabel* produtosSubtitulo = nullptr;
    SwitchLinhaWidget* habilitar = nullptr;
    ImpressoraCampoTexto* servidor = nullptr;
    ImpressoraCampoTexto* porta = nullptr;
    TamanhoBobinaImpressoraWidget* bobina = nullptr;
    QCheckBox* fonte = nullptr;
    QSlider* colunas = nullptr;
    QLabel* colunasTexto = nullptr;
    QPushButton* teste = nullptr;
    SwitchLinhaWidget* habilitarKds = nullptr;
    QWidget* desvinculado = nullptr;
    ImpressoraCampoTexto* codigo = nullptr;
    QPushButton* vincularBotao = nullptr;
    QWidget* vinculado = nullptr;
    QLabel* vinculadoTexto = nullptr;
    QLabel* vinculadoIcone = nullptr;
    QPushButton* desvincularBotao = nullptr;

private:
    void atualizar();
    void pintarVinculado(const QColor& cor);
    std::shared_ptr<PontoImpressaoConfigCadastroController> c_;
    // Type-erased owners: each entry keeps its object alive until the vector drops it, at the
    // latest when the page is destroyed.
    std::vector<std::shared_ptr<void>> reactions_;
    QVariantAnimation* corVinculado_ = nullptr;
    // Three states: empty is distinct from both true and false.
    std::optional<bool> kdsMostrado_;
    bool atualizando_ = false;
    int contador_ = 0;
};

// "Produtos cadastrados em outro ponto de impressão": true after "SUBSTITUIR".
class ProdutosCadastradosOutroPontoImpressaoDialog {
public:
    static QCoro::Task<bool> show(QWidget* context, QStringList descricoes);
};
