// Symbols and French names (plain ASCII) of the elements 1 to 110 and of the
// three isotope entries.
#include "tools/galdor/parametres_module.h"
#include "tools/galdor/tables.h"

namespace galdor::atome_data {

namespace {
// Both pointers refer to string literals, which live for the whole run; set_text stores the
// characters in the record's own std::string fields.
struct entry {
  const char* symbole;
  const char* nom;
};
// The position is the atomic number minus one: elements[25] is iron, Z = 26. The fixed bound makes
// an extra row a compile error, but a missing row would leave null pointers at the end, from which
// no valid string_view can be built. Adding or dropping a row in the middle shifts the names of
// the elements after it.
const entry elements[110] = {
    {"H", "Hydrogene"},     {"He", "Helium"},       {"Li", "Lithium"},      {"Be", "Beryllium"},
    {"B", "Bore"},          {"C", "Carbone"},       {"N", "Azote"},         {"O", "Oxygene"},
    {"F", "Fluor"},         {"Ne", "Neon"},         {"Na", "Sodium"},       {"Mg", "Magnesium"},
    {"Al", "Aluminium"},    {"Si", "Silicium"},     {"P", "Phosphore"},     {"S", "Soufre"},
    {"Cl", "Chlore"},       {"Ar", "Argon"},        {"K", "Potassium"},     {"Ca", "Calcium"},
    {"Sc", "Scandium"},     {"Ti", "Titane"},       {"V", "Vanadium"},      {"Cr", "Chrome"},
    {"Mn", "Manganese"},    {"Fe", "Fer"},          {"Co", "Cobalt"},       {"Ni", "Nickel"},
    {"Cu", "Cuivre"},       {"Zn", "Zinc"},         {"Ga", "Gallium"},      {"Ge", "Germanium"},
    {"As", "Arsenic"},      {"Se", "Selenium"},     {"Br", "Brome"},        {"Kr", "Krypton"},
    {"Rb", "Rubidium"},     {"Sr", "Strontium"},    {"Y", "Yttrium"},       {"Zr", "Zirconium"},
    {"Nb", "Niobium"},      {"Mo", "Molybdene"},    {"Tc", "Technetium"},   {"Ru", "Ruthenium"},
    {"Rh", "Rhodium"},      {"Pd", "Palladium"},    {"Ag", "Argent"},       {"Cd", "Cadmium"},
    {"In", "Indium"},       {"Sn", "Etain"},        {"Sb", "Antimoine"},    {"Te", "Tellure"},
    {"I", "Iode"},          {"Xe", "Xenon"},        {"Cs", "Cesium"},       {"Ba", "Barium"},
    {"La", "Lanthane"},     {"Ce", "Cerium"},       {"Pr", "Praseodyme"},   {"Nd", "Neodyme"},
    {"Pm", "Promethium"},   {"Sm", "Samarium"},     {"Eu", "Europium"},     {"Gd", "Gadolinium"},
    {"Tb", "Terbium"},      {"Dy", "Dysprosium"},   {"Ho", "Holmium"},      {"Er", "Erbium"},
    {"Tm", "Thullium"},     {"Yb", "Ytterbium"},    {"Lu", "Lutetium"},     {"Hf", "Hafnium"},
    {"Ta", "Tantale"},      {"W", "Tungtene"},      {"Re", "Rhenium"},      {"Os", "Osmium"},
    {"Ir", "Iridium"},      {"Pt", "Platine"},      {"Au", "Or"},           {"Hg", "Mercure"},
    {"Tl", "Thallium"},     {"Pb", "Plomb"},        {"Bi", "Bismuth"},      {"Po", "Polonium"},
    {"At", "Astate"},       {"Rn", "Radon"},        {"Fr", "Francium"},     {"Ra", "Radium"},
    {"Ac", "Actinum"},      {"Th", "Thorium"},      {"Pa", "Protactinium"}, {"U", "Uranium"},
    {"Np", "Neptunium"},    {"Pu", "Plutonium"},    {"Am", "Americium"},    {"Cm", "Curium"},
    {"Bk", "Berkelium"},    {"Cf", "Californium"},  {"Es", "Einsteinium"},  {"Fm", "Fermium"},
    {"Md", "Mendelevium"},  {"No", "Nobelium"},     {"Lw", "Lawrencium"},   {"Rf", "Rutherfordium"},
    {"Db", "Dubnium"},      {"Sg", "Seaborgium"},   {"Bh", "Bohrium"},      {"Hs", "Hassium"},
    {"Mt", "Meitneriume"},  {"Uun", "Ununnilium"},
};
// Record 200 + Z: the isotope entry of element Z.
struct isotope {
  int record;
  entry e;
};
// The characteristics window of element i looks for its isotope in record i + 200, so 205 puts B11
// under boron (Z = 5) and 228 puts Ni58 under nickel (Z = 28). The isotopes' neutron rows must
// carry the same numbers, or the block would show zeros.
const isotope isotopes[] = {{201, {"D", "Deuterium"}}, {205, {"B11", "Bore_11"}}, {228, {"Ni58", "Nickel_58"}}};
}  // namespace

void definition_data_atomes() {
  using namespace parametres_module;
  // An empty symbol marks a record without an entry: lignes_caracteristiques adds the isotope
  // block only where the symbol is not blank. The clearing also covers records 111 to 310 and has
  // to come before both filling loops, since it would wipe their texts.
  for (int i = 1; i <= n_records; ++i) {
    atomic(i).symbole.clear();
    atomic(i).nom.clear();
  }
  // Elements 104 to 110 are stored too, although the table draws only the first n_shown = 103.
  for (int z = 1; z <= 110; ++z) {
    set_text(atomic(z).symbole, elements[z - 1].symbole, len_symbole);
    set_text(atomic(z).nom, elements[z - 1].nom, len_nom);
  }
  for (const isotope& s : isotopes) {
    set_text(atomic(s.record).symbole, s.e.symbole, len_symbole);
    set_text(atomic(s.record).nom, s.e.nom, len_nom);
  }
}

}  // namespace galdor::atome_data
