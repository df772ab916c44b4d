#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QByteArrayMatcher>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The sale screen's search keys (descriptions without accents, lower-cased), all in one UTF-8
// buffer, each ended by a NUL: a keystroke reads them in memory order, instead of visiting a
// string of its own per product (at 200,000 products most of those visits miss the cache). A word
// is in a key's UTF-8 exactly when it is in its text, and no match crosses a NUL.
class ChavesCatalogo {
public:
    void reservar(std::size_t produtos, std::size_t bytes)
    {
        inicio_.reserve(produtos + 1);
        texto_.reserve(static_cast<qsizetype>(bytes));
    }
    void adicionar(const QString& chave)
    {
        if (inicio_.empty()) inicio_.push_back(0);
        QByteArray b = chave.toUtf8();
        b.replace('\0', ' ');
        texto_ += b;
        texto_ += '\0';
        inicio_.push_back(texto_.size());
    }
    std::size_t size() const { return inicio_.empty() ? 0 : inicio_.size() - 1; }
    QByteArrayView chave(std::size_t i) const
    {
        return QByteArrayView(texto_.constData() + inicio_[i], inicio_[i + 1] - inicio_[i] - 1);
    }

    // Calls `achou(i)`, in key order, for each key holding every word (lower-cased, none empty).
    template <typename F>
    void procurar(const QStringList& palavras, F&& achou) const
    {
        if (palavras.isEmpty()) {
            for (std::size_t i = 0; i < size(); ++i) achou(i);
            return;
        }
        std::vector<QByteArray> bytes;
        for (const QString& w : palavras) {
            if (w.contains(QChar(u'\0'))) return;  // no key holds one
            bytes.push_back(w.toUtf8());
        }
        // The longest word leads: it is in the fewest keys.
        std::stable_sort(bytes.begin(), bytes.end(), [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
        const Busca primeira(bytes.front());
        const char* const comeco = texto_.constData();
        const qsizetype total = texto_.size();
        qsizetype de = 0;
        auto k = inicio_.begin();
        while (de < total) {
            const qsizetype pos = primeira.em(comeco, total, de);
            if (pos < 0) return;
            // The key the match falls in.
            k = std::upper_bound(k, inicio_.end(), pos) - 1;
            const std::size_t i = static_cast<std::size_t>(k - inicio_.begin());
            const QByteArrayView esta = chave(i);
            bool todas = true;
            for (std::size_t w = 1; w < bytes.size() && todas; ++w) todas = esta.contains(bytes[w]);
            if (todas) achou(i);
            de = *(k + 1);
        }
    }

private:
    // glibc's memmem is several times faster than a skip table on these short words.
    class Busca {
    public:
        explicit Busca(const QByteArray& palavra) : palavra_(palavra), matcher_(palavra) {}
        qsizetype em(const char* texto, qsizetype tamanho, qsizetype de) const
        {
#if defined(__GLIBC__)
            const void* p = memmem(texto + de, static_cast<std::size_t>(tamanho - de), palavra_.constData(),
                                   static_cast<std::size_t>(palavra_.size()));
            return p ? static_cast<const char*>(p) - texto : -1;
#else
            return matcher_.indexIn(texto, tamanho, de);
#endif
        }

    private:
        QByteArray palavra_;
        QByteArrayMatcher matcher_;
    };

    QByteArray texto_;
    std::vector<qsizetype> inicio_;
};
