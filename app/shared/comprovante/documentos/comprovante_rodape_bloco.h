#pragma once

#include <optional>

#include <QString>

namespace cupomaro {
class IComprovante;
}

// The end of a non-fiscal receipt: the notice, the time, the observation, the test mark, the cut.
class ComprovanteRodapeBloco {
public:
    ComprovanteRodapeBloco(cupomaro::IComprovante& comprovante, bool teste, std::optional<QString> observacao, bool fonteAumentada)
        : comprovante_(comprovante), teste_(teste), observacao_(std::move(observacao)), fonteAumentada_(fonteAumentada)
    {
    }
    void build();

private:
    cupomaro::IComprovante& comprovante_;
    bool teste_;
    std::optional<QString> observacao_;
    bool fonteAumentada_;
};
