P 21 crystal: merge the equivalents of a measured set (Friedel pairs averaged)
INPUT p21.hkl
OUTPU p21_merged
CELL  7.312 5.894 10.227 90 104.6 90
WAVE  0.71073
SPGR P 1 21 1
