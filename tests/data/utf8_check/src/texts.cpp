// Fixture of the UTF-8 check of the sources: lines 3 and 9 are the faults.
const char* c = "Wavelength (Å) \u00c5 \xc3\x85";
const char* b = "BEmin (\xB0):";
const char d = '\xB0';
/* "\xFF" in a comment */

// The file byte below is Latin-1.
const char* e = "Lau\xEB";
const char* f = "VOLmin (\xC5" "3)";
