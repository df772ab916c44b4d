/*
 * Tests the identity and the three time stamps that stored records share: when an id is made up,
 * what a record read from elsewhere overwrites, and what a copy keeps. The tests follow one holder
 * at a time through construction, filling from a record, cloning and taking a new identity. An
 * absent id is replaced by a fresh one, whereas absent times stay absent.
 */
#include "shared/stores/base_store_fields.h"

#include <QDateTime>
#include <QUuid>

#include <gtest/gtest.h>

#include "qt_printers.h"

namespace {

const QDateTime kCriado(QDate(2024, 3, 1), QTime(10, 0));
const QDateTime kDeletado(QDate(2024, 3, 2), QTime(11, 0));
const QDateTime kAlterado(QDate(2024, 3, 3), QTime(12, 0));

// The length check matters because QUuid also parses the 38-character form in braces, which must
// not be accepted as an id here.
bool isUuidV1(const std::optional<QString>& id)
{
    return id && id->size() == 36 && QUuid::fromString(*id).version() == QUuid::Time;
}

TEST(BaseStoreFields, ConstructionGivesAnIdentityOnlyWhenNoneIsGiven)
{
    BaseStoreFields a, b;
    EXPECT_TRUE(isUuidV1(a.id));
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.dataHoraCriado || a.dataHoraDeletado || a.dataHoraUltimaAlteracao);
    // The record counts as new although it already has an id, so having an id does not mean it was
    // saved.
    EXPECT_TRUE(a.toBaseDtoFields().isNew());

    BaseStoreFields x({.id = QStringLiteral("x"), .dataHoraDeletado = kDeletado});
    EXPECT_EQ(x.id, QStringLiteral("x"));
    EXPECT_TRUE(x.isDeleted());
    EXPECT_EQ(x.toBaseDtoFields(), (BaseDtoFields{QStringLiteral("x"), std::nullopt, kDeletado, std::nullopt}));
}

TEST(BaseStoreFields, FromBaseDtoFieldsTakesEverythingOverAbsentValuesIncluded)
{
    BaseStoreFields holder({.id = QStringLiteral("antigo"), .dataHoraCriado = kCriado, .dataHoraDeletado = kDeletado,
                            .dataHoraUltimaAlteracao = kAlterado});
    // No record at all leaves the holder untouched. This differs from the empty record further
    // down, which clears the times and causes a new id to be made.
    holder.fromBaseDtoFields(std::nullopt);
    EXPECT_EQ(holder.id, QStringLiteral("antigo"));
    EXPECT_TRUE(holder.isDeleted());

    holder.fromBaseDtoFields(BaseDtoFields{QStringLiteral("novo"), kCriado, std::nullopt, std::nullopt});
    EXPECT_EQ(holder.id, QStringLiteral("novo"));
    EXPECT_EQ(holder.dataHoraCriado, kCriado);
    EXPECT_FALSE(holder.isDeleted());  // a record without deletion time undeletes
    EXPECT_FALSE(holder.dataHoraUltimaAlteracao);

    holder.fromBaseDtoFields(BaseDtoFields{});
    EXPECT_TRUE(isUuidV1(holder.id));
    EXPECT_FALSE(holder.dataHoraCriado);
}

TEST(BaseStoreFields, CloneIsIndependentAndRefillsAClearedId)
{
    BaseStoreFields original({.id = QStringLiteral("a"), .dataHoraCriado = kCriado});
    BaseStoreFields copia = original.clone();
    copia.dataHoraCriado.reset();
    EXPECT_EQ(copia.id, QStringLiteral("a"));
    EXPECT_EQ(original.dataHoraCriado, kCriado);

    original.id.reset();
    const BaseStoreFields semId = original.clone();
    // The fresh id goes to the copy alone; cloning does not repair the original.
    EXPECT_TRUE(isUuidV1(semId.id));
    EXPECT_FALSE(original.id);
}

TEST(BaseStoreFields, NovaIdentidadeKeepsOnlyTheDeletedState)
{
    BaseStoreFields salvo({.id = QStringLiteral("a"), .dataHoraCriado = kCriado, .dataHoraDeletado = kDeletado,
                           .dataHoraUltimaAlteracao = kAlterado});
    const BaseStoreFields novo = salvo.novaIdentidade();
    EXPECT_NE(novo.id, salvo.id);
    EXPECT_TRUE(isUuidV1(novo.id));
    EXPECT_FALSE(novo.dataHoraCriado || novo.dataHoraUltimaAlteracao);
    // The copy of a deleted record is itself deleted, so a caller who wants a live one has to
    // clear this time.
    EXPECT_EQ(novo.dataHoraDeletado, kDeletado);
}

}  // namespace
