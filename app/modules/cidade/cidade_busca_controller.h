#pragma once

#include <memory>
#include <vector>

#include "modules/cidade/cidade_service.h"
#include "shared/components/list/default_list.h"

class Router;

// The city list's controller: every city, sorted by name, searched by name or state. Not the
// address block's lookup controller of the same name (namespace components).
class CidadeBuscaController : public IDefaultListController<CidadeDto> {
public:
    explicit CidadeBuscaController(std::shared_ptr<CidadeService> service, std::shared_ptr<Router> router = nullptr);

    QCoro::Task<std::vector<CidadeDto>> fetch() override;
    std::vector<CidadeDto> where(const std::vector<CidadeDto>& list, const QString& text) override;
    void sort(std::vector<CidadeDto>& list) override;
    // In list mode: opens the city's form.
    QCoro::Task<void> onTap(const CidadeDto& record) override;
    QCoro::Task<void> addItem() override;

    static void ordenar(std::vector<CidadeDto>& list);

private:
    // Folded once and kept by position in the searched list: a keystroke compares each city's
    // texts by their shared data and rebuilds only what changed.
    struct Chave {
        QString descricao;
        QString sigla;
        // The folded name followed by the lower-cased state, searched as two parts: one text
        // a city, so a keystroke walks fewer, smaller keys.
        QString dobrada;
        qsizetype corte = 0;
    };
    const Chave& chave(size_t posicao, const CidadeDto& c);
    std::vector<Chave> chaves_;
    std::shared_ptr<CidadeService> service_;
    std::shared_ptr<Router> router_;
};
