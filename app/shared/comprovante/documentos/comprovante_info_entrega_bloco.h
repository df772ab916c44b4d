#pragma once

struct VendaDto;

namespace cupomaro {
class IComprovante;
}

// What a delivery is: the order's origin and code, the delivery kind and when it is charged.
// A sale without delivery data or without a delivery kind gets nothing.
class ComprovanteInfoEntregaBloco {
public:
    ComprovanteInfoEntregaBloco(cupomaro::IComprovante& comprovante, const VendaDto& venda) : comprovante_(comprovante), venda_(venda) {}
    void build();

private:
    cupomaro::IComprovante& comprovante_;
    const VendaDto& venda_;
};
