// The receipt papers the program knows, once: their width in millimetres and
// in printer dots. The printer dialog, Pratinjau, preflight, the QR messages
// and the command line all list and name papers from this table.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct Paper {
    int millimetres;
    int dots;
};

inline constexpr Paper Papers[] = {
    {58, 384},
    {80, 576},
};

inline constexpr int PaperDots58mm = Papers[0].dots;
inline constexpr int PaperDots80mm = Papers[1].dots;

// The paper DOTS wide; nullopt for a width no paper has.
std::optional<Paper> paperOfDots(int dots);
std::optional<Paper> paperOfMillimetres(int millimetres);

// "58 mm (384 titik)": how the cashier reads a paper.
QString paperLabel(const Paper& paper);

// Every paper's millimetres or dots as the command line takes them: "58",
// "80"; "384", "576".
QStringList paperMillimetreNames();
QStringList paperDotNames();
