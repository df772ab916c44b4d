#pragma once

#include "shared/utils/companheiro_encrypter_aes.h"

// The price-check app's settings password on the wire and in busca_preco_config.
class BuscaPrecoEncrypterAes final : public CompanheiroEncrypterAes {
public:
    using CompanheiroEncrypterAes::CompanheiroEncrypterAes;
};
