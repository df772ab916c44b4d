#pragma once

#include <vector>

#include <QStringView>

#include "modules/cidade/cidade_dto.h"
#include "shared/sqflite/sqlite_database.h"

// The municipalities every new database starts with, from "assets/load_data/municipios.csv"
// (UTF-8; id, UF, IBGE code, name; a header line). Each city keeps the id of the file, so it is
// the same on every installation, and its name as IBGE writes it, apostrophes included.
class CidadeDataLoader {
public:
    static constexpr const char* kAsset = "load_data/municipios.csv";

    // One INSERT per city for the creation batch, all with the same text and bound values, so
    // the batch runs them through one prepared statement. A missing file raises.
    static std::vector<Batch::Statement> getScriptsInsertCidadesFromCsvFile();
    static std::vector<CidadeDto> openCsvFile();
    // The text of the asset.
    static QString loadAssetData();
    // Lines split at "\n" with every "\r" removed, fields at ","; skips the header and every line
    // whose id or name is empty or whose code is not an integer.
    static std::vector<CidadeDto> readCidadesFromFile(QStringView content);
};
