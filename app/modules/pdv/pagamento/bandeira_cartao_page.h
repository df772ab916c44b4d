#pragma once

#include <memory>
#include <vector>

#include <QMetaType>
#include <QString>

#include "modules/pdv/submodules/venda/dtos/enum_forma_pagamento.h"
#include "shared/components/list/default_list.h"
#include "shared/dtos/base_dto_fields.h"

// One entry of the brand list: its description and its code.
struct BandeiraCartaoDto {
    BaseDtoFields base;
    QString descricao;
    int codigo = 0;
};

// The 28 brands, searched without accents or case; nothing comes from the database.
class BandeiraCartaoController : public IDefaultListController<BandeiraCartaoDto> {
public:
    QCoro::Task<std::vector<BandeiraCartaoDto>> fetch() override;
    std::vector<BandeiraCartaoDto> where(const std::vector<BandeiraCartaoDto>& list, const QString& text) override;
    void sort(std::vector<BandeiraCartaoDto>& list) override;
    QCoro::Task<void> onTap(const BandeiraCartaoDto&) override { co_return; }
    QCoro::Task<void> addItem() override { co_return; }
    static std::vector<BandeiraCartaoDto> todas();
};

// "Bandeiras": a tap closes the page with the brand's code (an int; none when left by back).
DefaultList<BandeiraCartaoDto>* criarBandeiraCartaoPage(std::shared_ptr<BandeiraCartaoController> controller);
