#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "certano/src/certificate.h"
#include "test_pki.h"

namespace assinex_test {

// The shared test CA's A1 file for a company, opened as the system opens it.
Certificate a1(bool legacy = false);

// Runs a program to its end; its exit code, with stdout and stderr in `output`.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

}  // namespace assinex_test
