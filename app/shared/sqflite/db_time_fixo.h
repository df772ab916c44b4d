#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QTime>

// The stored form's fast reader, shared by the text and the cursor readers of times.
namespace DbTime::detalhe {

enum class Fixo { nao, invalido, lido };

// "yyyy-MM-ddTHH:mm:ss.zzz", as toText writes it: the fields at their fixed places, with the
// same checks the general reader makes.
inline Fixo lerFixo(QByteArrayView s, QDate& date, QTime& time)
{
    constexpr qsizetype kStored = 23;
    if (s.size() != kStored || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[19] != '.') return Fixo::nao;
    int v[7] = {};
    constexpr int kFrom[7] = {0, 5, 8, 11, 14, 17, 20};
    constexpr int kWidth[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int f = 0; f < 7; ++f)
        for (int k = 0; k < kWidth[f]; ++k) {
            const char c = s[kFrom[f] + k];
            if (c < '0' || c > '9') return Fixo::nao;
            v[f] = v[f] * 10 + (c - '0');
        }
    date = QDate(v[0], v[1], v[2]);
    time = QTime(v[3], v[4], v[5], v[6]);
    return date.isValid() && time.isValid() ? Fixo::lido : Fixo::invalido;
}

}  // namespace DbTime::detalhe
