#pragma once

#include "shared/utils/companheiro_encrypter_aes.h"

// The automatic-weighing app's settings password on the wire and in config_pesavio.
class PesavioEncrypterAes final : public CompanheiroEncrypterAes {
public:
    using CompanheiroEncrypterAes::CompanheiroEncrypterAes;
};
