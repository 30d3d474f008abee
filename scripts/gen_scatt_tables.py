#!/usr/bin/python3
"""Generator of the built-in tables of the element and scattering module.

Writes, from the data below, from Debian's python3-cctbx, python3-periodictable
and python3-xraylib (run it with /usr/bin/python3), and, for the magnetic
form-factor coefficients, from the shared data's magnetic_form_factors.tsv
(periodictable's magnetic table is not used):

  crystlib/otl_chem_scatt_tables.cpp    element rows and anomalous-dispersion rows
  crystlib/otl_chem_scatt_xray.cpp      X-ray form-factor rows
  crystlib/otl_chem_scatt_magnetic.cpp  magnetic form-factor rows
  tests/data/chem_scatt_reference.txt   independent reference values for the tests

The generated files are committed; the build never runs this script.

  /usr/bin/python3 scripts/gen_scatt_tables.py [repository root]
"""
import math
import os
import sys

import numpy as np
import periodictable as pt
import xraylib as xl
from cctbx.eltbx import sasaki, xray_scattering

# ---------------------------------------------------------------------------
# Element rows: row, symbol, name ('-' for none, '_' for a blank), Z, atomic
# weight, covalent radius, van der Waals radius, atomic volume, oxidation
# states with their ionic radii (state:radius by slot, '-' for none), coherent
# scattering length (10^-12 cm), incoherent and absorption cross-sections (barn).
# ---------------------------------------------------------------------------
ELEMENTS = """
  1 H  Hydrogen       1   1.00797 0.32 1.33 14.1 -1:2.08,+1:0                     -0.3739  80.26  0.3326
  2 HE Helium         2    4.0026 0.93  1.5 31.8 -                                  0.326      0 0.00747
  3 LI Lithium        3     6.941 1.23 1.78 13.1 +1:0.6                             -0.19   0.92    70.5
  4 BE Beryllium      4   9.01218  0.9 1.45    5 +2:0.31                            0.779 0.0018  0.0076
  5 B  Boron          5     10.81 0.82 1.93  4.6 +3:0.2                              0.53    1.7     767
  6 C  Carbon         6    12.011 0.77  1.7  5.3 +2:0,-4:2.6,+4:0.15               0.6646  0.001  0.0035
  7 N  Nitrogen       7   14.0067 0.75  1.7 17.3 +2:0,-3:1.71,+3:0,+4:0,+5:0.11     0.936    0.5     1.9
  8 O  Oxygen         8   15.9994 0.73  1.5   14 -2:1.4,+6:0.09                    0.5803      0 0.00019
  9 F  Fluorine       9   18.9984 0.72 1.47 17.1 -1:1.36,+7:0.07                   0.5654 0.0008  0.0096
 10 NE Neon          10    20.179 0.71  1.5 16.8 -                                 0.4566  0.008  0.0039
 11 NA Sodium        11  22.98977 1.54 2.07 23.7 +1:0.95                            0.363   1.62    0.53
 12 MG Magnesium     12    24.305 1.36  2.2   14 +2:0.65                           0.5375   0.08   0.063
 13 AL Aluminum      13  26.98154 1.18 2.45   10 +3:0.5                            0.3449 0.0082   0.231
 14 SI Silicon       14    28.086 1.31  2.3 12.1 -1:2.71,+4:0.41                   0.4149  0.004   0.171
 15 P  Phosphorus    15  30.97376 1.06 2.15   17 -3:2.12,+3:0,+4:0,+5:0.34          0.513  0.005   0.172
 16 S  Sulfur        16     32.06 1.02 1.74 15.5 -2:1.84,+2:0.29,+4:0,+6:0         0.2847  0.007    0.53
 17 CL Chlorine      17    35.453 0.99 1.76 18.7 -1:1.81,+1:0,+3:0,+5:0,+7:0.26    0.9577    5.3    33.5
 18 AR Argon         18    39.948 0.98    2 24.2 -                                 0.1909  0.225   0.675
 19 K  Potassium     19    39.098 2.03 2.43 45.3 +1:1.33                            0.367   0.27     2.1
 20 CA Calcium       20     40.08 1.74 2.09 29.9 +2:0.99                             0.47   0.05    0.43
 21 SC Scandium      21   44.9559 1.44 2.54   15 +3:0.81                            1.229    4.5    27.5
 22 TI Titanium      22      47.9 1.32 2.57 10.6 +2:0.9,+4:0.68                   -0.3438   2.87    6.09
 23 V  Vanadium      23   50.9414 1.32 2.43  8.3 +2:0,+3:0.74,+4:0,+5:0.59        -0.0382   5.08    5.08
 24 CR Chromium      24    51.996 1.18 2.45  7.2 +2:0,+3:0.69,+6:0.52              0.3635  1.837    3.05
 25 MN Manganese     25    54.938 1.17 2.45  7.4 +2:0.8,+3:0.72,+4:0.53,+6:0.46,+7:0.46  -0.373    0.4    13.3
 26 FE Iron          26    55.847 1.17 2.44  7.1 +2:0.76,+3:0.64                    0.945    0.4    2.56
 27 CO Cobalt        27   58.9332 1.16 2.43  6.7 +2:0.74,+3:0.63                    0.249    4.8   37.18
 28 NI Nickel        28      58.7 1.16  2.6  6.6 +2:0.74,+3:0.63                     1.03    5.2    4.49
 29 CU Copper        29    63.546 1.17 2.62  7.1 +1:0.96,+2:0.69                   0.7718   0.55    3.78
 30 ZN Zinc          30     65.38 1.25 2.55  9.2 +2:0.74                            0.568  0.077    1.11
 31 GA Gallium       31     69.72 1.26 2.32 11.8 +1:1.13,+3:0.62                   0.7288   0.16    2.75
 32 GE Germanium     32     72.59 1.22 2.27 13.6 +2:0.93,+4:0.53                   0.8185   0.17     2.2
 33 AS Arsenic       33   74.9216  1.2 2.11 13.1 -3:2.22,+3:0,+5:0.47               0.658   0.06     4.5
 34 SE Selenium      34     78.96 1.16 2.32 16.5 -2:1.98,+2:0,+4:0,+6:0.42          0.797   0.32    11.7
 35 BR Bromine       35    79.904 1.14 1.85 23.5 -1:1.95,+1:0,+3:0,+5:0,+7:0.39    0.6795    0.1     6.9
 36 KR Krypton       36      83.8 1.12  2.5 32.2 -                                  0.781   0.01      25
 37 RB Rubidium      37   85.4678 2.16 2.57 55.9 +1:1.48                            0.709    0.5    0.38
 38 SR Strontium     38     87.62 1.91 2.22 33.7 +2:1.13                            0.702   0.06    1.28
 39 Y  Yttrium       39   88.9059 1.62 2.88 19.8 +3:0.93                            0.775   0.15    1.28
 40 ZR Zirconium     40     91.22 1.45 2.66 14.1 +4:0.8                             0.716   0.02   0.185
 41 NB Niobium       41   92.9064 1.34 2.58 10.8 +3:0.7,+5:0                       0.7054 0.0024    1.15
 42 MO Molybdenum    42     95.94  1.3 2.57  9.4 +2:0,+3:0,+4:0.68,+5:0,+6:0.62    0.6715   0.04    2.48
 43 TC Technetium    43        97 1.27 2.45    0 +7:0                                0.68    0.5      20
 44 RU Ruthenium     44    101.07 1.25  2.5  8.3 +2:0,+3:0.69,+4:0.67,+6:0,+8:0     0.703    0.4    2.56
 45 RH Rhodium       45  102.9055 1.25 2.55  8.3 +2:0.86,+3:0,+4:0                  0.588    0.3   144.8
 46 PD Palladium     46     106.4 1.28  2.6  8.9 +2:0.86,+4:0                       0.591  0.093     6.9
 47 AG Silver        47   107.868 1.34 2.69 10.3 +1:1.26                           0.5922   0.58    63.3
 48 CD Cadmium       48     112.4 1.48 2.79 13.1 +2:0.97                            0.487   3.46    2520
 49 IN Indium        49    114.82 1.44 2.73 15.7 +1:1.32,+3:0.81                   0.4065   0.54   193.8
 50 SN Tin           50    118.69 1.41 2.56 16.3 +2:1.12,+4:0.71                   0.6225  0.022   0.626
 51 SB Antimony      51    121.75  1.4 2.56 18.4 -3:2.45,+3:0,+5:0.62               0.557      0    4.91
 52 TE Tellurium     52     127.6 1.36 2.57 20.5 -2:2.21,+2:0,+4:0,+6:0.56           0.58   0.09     4.7
 53 I  Iodine        53  126.9045 1.33 1.98 25.7 -1:2.16,+1:0,+3:0,+5:0,+7:0.5      0.528   0.31    6.15
 54 XE Xenon         54     131.3 1.31  2.5 42.9 -                                  0.492      0    23.9
 55 CS Cesium        55  132.9054 2.35 2.77   70 +1:1.69                            0.542   0.21      29
 56 BA Barium        56    137.34 1.98 2.44   39 +2:1.35                            0.507   0.15     1.1
 57 LA Lanthanum     57  138.9055 1.69 2.97 22.5 +3:1.15                            0.824   1.13    8.97
 58 CE Cerium        58    140.12 1.65 2.93   21 +3:1.11,+4:1.01                    0.484      0    0.63
 59 PR Praseodymium  59  140.9077 1.65 2.92 20.8 +3:1.09,+4:0.92                    0.458  0.015    11.5
 60 ND Neodymium     60    144.24 1.64 2.91 20.6 +3:1.08                            0.769    9.2    50.5
 61 PM Promethium    61       145 1.63  2.9    0 +3:1.06                             1.26    1.3   168.4
 62 SM Samarium      62     150.4 1.62  2.9 19.9 +2:0,+3:1.04                         0.08    39    5922
 63 EU Europium      63    151.96 1.85  2.9 28.9 +2:1.12,+3:0                       0.722    2.5    4530
 64 GD Gadolinium    64    157.25 1.61 2.89 19.9 +3:1.02                             0.65      0   49700
 65 TB Terbium       65  158.9254 1.59 2.86 19.2 +3:1,+4:0                          0.738  0.004    23.4
 66 DY Dysprosium    66     162.5 1.59 2.85   19 +3:0.99                             1.69   54.4     994
 67 HO Holmium       67  164.9304 1.58 2.84 18.7 +3:0.97                            0.801   0.36    64.7
 68 ER Erbium        68    167.26 1.57 2.83 18.4 +3:0.96                            0.779    1.1     159
 69 TM Thulium       69  168.9342 1.56 2.82 18.1 +2:0,+3:0.95                       0.707    0.1     100
 70 YB Ytterbium     70    173.04    0 3.04 24.8 +2:1.13,+3:0.94                    1.243      4    34.8
 71 LU Lutetium      71    174.97 1.56 2.82 17.8 +3:0.93                            0.721    0.7      74
 72 HF Hafnium       72    178.49 1.44 2.67 13.6 +4:0.81                            0.777    2.6      74
 73 TA Tantalum      73  180.9479 1.44 2.53 10.9 +5:0.73                            0.691   0.01    20.6
 74 W  Tungsten      74    183.85  1.3 2.47  9.5 +2:0,+3:0,+4:0.68,+5:0,+6:0.64     0.486   1.63    18.3
 75 RE Rhenium       75   186.207 1.28 2.45  8.8 +1:0,+2:0,+4:0,+6:0,+7:0            0.92    0.9    89.7
 76 OS Osmium        76     190.2 1.26 2.47  8.4 +2:0,+3:0,+4:0.69,+6:0,+8:0         1.07    0.3      16
 77 IR Iridium       77    192.22 1.27 2.42  8.5 +2:0,+3:0,+4:0.66,+6:0              1.06      0     425
 78 PT Platinum      78    195.09  1.3  2.6  9.1 +2:0.96,+4:0                        0.96   0.13    10.3
 79 AU Gold          79  196.9665 1.34  2.6 10.2 +1:1.37,+3:0                       0.763   0.43   98.65
 80 HG Mercury       80    200.59 1.49  2.8 14.8 +2:1.1                            1.2692    6.6   372.3
 81 TL Thallium      81    204.37 1.48 2.65 17.2 +1:1.4,+3:0.95                    0.8776   0.21    3.43
 82 PB Lead          82     207.2 1.47 2.64 18.3 +2:1.2,+4:0.84                    0.9405  0.003   0.171
 83 BI Bismuth       83  208.9804 1.46 2.64 21.3 +3:1.2,+5:0.74                    0.8532 0.0084   0.034
 84 PO Polonium      84       209 1.46  2.6 22.7 +2:0,+4:0                              0      0       0
 85 AT Astatine      85       210    0  2.6    0 -1:0,+1:0,+3:0,+5:0,+7:0               0      0       0
 86 RN Radon         86       222    0  2.6    0 -                                      0      0       0
 87 FR Francium      87       223    0    3    0 +1:1.76                                0      0       0
 88 RA Radium        88  226.0254    0    3   45 +2:1.4                                 1      0    12.8
 89 AC Actinium      89       227    0 2.98    0 +3:1.18                                0      0       0
 90 TH Thorium       90  232.0381 1.65 2.89 19.9 +3:1.14,+4:0.95                    1.031      0    7.37
 91 PA Protactinium  91 231.03596    0 2.71   15 +3:1.12,+4:0.98,+5:0                0.91    0.1   200.6
 92 U  Uranium       92   238.029 1.42 2.68 12.5 +3:1.11,+4:0.97,+5:0,+6:0         0.8417  0.005    7.57
 93 NP Neptunium     93  237.0482    0 2.65 21.1 +3:1.09,+4:0.95,+5:0,+6:0          1.055    0.5   175.9
 94 PU Plutonium     94       244    0 2.43    0 +3:1.07,+4:0.93,+5:0,+6:0           1.41      0     558
 95 AM Americium     95       243    0 2.61 20.8 +3:1.06,+4:0.92,+5:0,+6:0           0.83    0.3    75.3
 96 CM Curium        96       247    0  2.6    0 +3:0                                0.95      0    16.2
 97 BK Berkelium     97       247    0  2.6    0 +3:0,+4:0                              0      0       0
 98 CF Californium   98       251    0  2.6    0 +3:0                                   0      0       0
 99 ES Einsteinium   99       254    0    0    0 -                                      0      0       0
100 FM Fermium      100       257    0    0    0 -                                      0      0       0
101 MD Mendelevium  101       258    0    0    0 -                                      0      0       0
102 NO Nobelium     102       255    0    0    0 -                                      0      0       0
103 LR Lawrencium   103       260    0    0    0 -                                      0      0       0
104 KU -            104       261    0    0    0 +4:0                                   0      0       0
105 HA -            105       262    0    0    0 -                                      0      0       0
106 BS Boron-11       5     10.81 0.82 1.93  4.6 +3:0.2                             0.665    1.7     767
107 ZE Zero-scatter   1         0 0.82 1.93  4.6 -                                      0      0       0
108 D  Deuterium      1   2.00797 0.32 1.33 14.1 -1:2.08,+1:0                      0.6671      0       0
"""

DISPERSION = """
 1 h        0       0       0       0       0       0       0       0       0       0
 2 he       0       0       0       0       0       0       0       0       0       0
 3 li   0.002   0.002   0.001       0       0   0.001   0.001       0       0       0
 4 be   0.008   0.005   0.003       0  -0.001   0.003   0.002   0.001       0       0
 5 b    0.018   0.013   0.008       0       0   0.009   0.007   0.004   0.001       0
 6 c    0.035   0.026   0.017   0.002       0   0.021   0.015   0.009   0.002   0.001
 7 n    0.059   0.044   0.029   0.004   0.001   0.042   0.029   0.018   0.003   0.002
 8 o     0.09   0.069   0.047   0.008   0.003   0.073   0.052   0.032   0.006   0.004
 9 f    0.129     0.1   0.069   0.014   0.006   0.119   0.085   0.053    0.01   0.006
10 ne   0.174   0.138   0.097   0.021   0.011   0.184   0.132   0.083   0.016    0.01
11 na   0.223    0.18   0.129    0.03   0.016    0.27   0.195   0.124   0.025   0.015
12 mg   0.272   0.224   0.165   0.042   0.023   0.381   0.277   0.177   0.036   0.022
13 al   0.318   0.269   0.204   0.056   0.032   0.522   0.381   0.246   0.052   0.031
14 si   0.355   0.311   0.244   0.072   0.042   0.693   0.509    0.33   0.071   0.043
15 p    0.377   0.347   0.283    0.09   0.055     0.9   0.664   0.434   0.095   0.058
16 s    0.374    0.37   0.319    0.11   0.068   1.142   0.847   0.557   0.124   0.076
17 cl   0.335   0.375   0.348   0.132   0.084   1.423   1.061   0.702   0.159   0.099
18 ar   0.243   0.352   0.366   0.155   0.101   1.747   1.309   0.872   0.201   0.125
19 k     0.07   0.286   0.365   0.179   0.118    2.11   1.589   1.066    0.25   0.156
20 ca  -0.221   0.163   0.341   0.203   0.137   2.514   1.904   1.286   0.306   0.193
21 sc  -0.717  -0.038   0.285   0.226   0.156   2.968   2.256   1.533   0.372   0.235
22 ti  -1.683  -0.357   0.189   0.248   0.175    3.47   2.643   1.807   0.446   0.283
23 v   -3.841  -0.896   0.035   0.267   0.194   0.459    3.07    2.11    0.53   0.338
24 cr  -2.161  -1.973  -0.198   0.284   0.213   0.548   3.533   2.443   0.624   0.399
25 mn  -1.639  -3.367  -0.568   0.295   0.229    0.65   0.481   2.808   0.729   0.468
26 fe  -1.339  -2.095  -1.179   0.301   0.244   0.764   0.566   3.204   0.845   0.545
27 co  -1.124  -1.623  -2.464   0.299   0.256   0.893   0.662   3.608   0.973    0.63
28 ni  -0.956  -1.343  -2.956   0.285   0.261   1.036   0.769   0.509   1.113   0.724
29 cu  -0.795  -1.129  -2.019   0.263   0.265   1.196   0.888   0.589   1.266   0.826
30 zn  -0.684  -0.978  -1.612   0.222    0.26   1.373   1.021   0.678   1.431   0.938
31 ga   -0.57  -0.841  -1.354   0.163   0.249   1.569   1.168   0.777   1.609   1.059
32 ge  -0.462  -0.717  -1.163   0.081   0.228   1.786   1.331   0.886   1.801    1.19
33 as  -0.365  -0.607  -1.011   -0.03   0.196   2.022   1.508   1.006   2.007   1.332
34 se  -0.273  -0.503  -0.879  -0.178   0.152   2.283   1.704   1.139   2.223   1.481
35 br  -0.198  -0.413  -0.767  -0.374    0.09   2.563   1.916   1.283   2.456   1.643
36 kr   -0.13  -0.328  -0.665  -0.652   0.008   2.872   2.149   1.439   2.713    1.82
37 rb  -0.082  -0.256  -0.574  -1.044  -0.099   3.201   2.398   1.608   2.973   2.003
38 sr  -0.012  -0.161  -0.465  -1.657   -0.23   3.608   2.709    1.82   3.264   2.203
39 y    0.006  -0.106  -0.386  -2.951  -0.406   4.002   3.009   2.025   3.542   2.411
40 zr   0.007  -0.061  -0.314  -2.965  -0.639   4.422   3.329   2.245    0.56    2.63
41 nb  -0.013  -0.028  -0.248  -2.197  -0.957   4.876   3.676   2.482   0.621    2.86
42 mo  -0.063  -0.012  -0.191  -1.825  -1.416   5.353   4.043   2.735   0.688   3.103
43 tc  -0.153  -0.017  -0.145   -1.59  -2.205   5.862   4.434   3.005   0.759   3.353
44 ru   -0.27  -0.039  -0.105   -1.42  -5.524   6.406   4.854   3.296   0.836   3.651
45 rh  -0.424  -0.083  -0.077  -1.287  -2.649   6.984     5.3   3.605   0.919   0.596
46 pd  -0.639  -0.157  -0.059  -1.177  -2.128   7.594   5.773   3.934   1.007   0.654
47 ag  -0.924  -0.259   -0.06  -1.085  -1.834   8.235   6.271   4.282   1.101   0.717
48 cd  -1.303  -0.416  -0.079  -1.005  -1.637   8.912     6.8   4.653   1.202   0.783
49 in  -1.788  -0.626  -0.126  -0.936  -1.493   9.627   7.356   5.045    1.31   0.854
50 sn  -2.401  -0.888  -0.194  -0.873  -1.378   10.38   7.943   5.459   1.424    0.93
51 sb  -3.194  -1.214  -0.287  -0.816  -1.284  11.166   8.557   5.894   1.546    1.01
52 te  -4.267   -1.63  -0.418  -0.772  -1.212  11.995   9.203   6.352   1.675   1.096
53 i   -5.852  -2.147  -0.579  -0.726  -1.144   12.85   9.885   6.835   1.812   1.187
54 xe  -8.133  -2.812  -0.783  -0.684  -1.084  11.933  10.608   7.348   1.958   1.284
55 cs -10.742  -3.652  -1.022  -0.644  -1.029  12.919  11.382   7.904   2.119   1.391
56 ba  -11.46  -4.832  -1.334  -0.613  -0.983   9.981  12.164    8.46   2.282     1.5
57 la -12.135  -6.683  -1.716  -0.588  -0.942   3.565  12.937   9.036   2.452   1.615
58 ce  -9.574  -8.388   -2.17  -0.564  -0.904   3.843  11.953   9.648   2.632   1.735
59 pr  -7.817 -12.457  -2.939   -0.53  -0.859    4.13   6.285  10.535   2.845   1.873
60 nd  -7.486 -11.016  -3.431  -0.535  -0.842   4.427   9.874  10.933   3.018   1.995
61 pm  -6.891 -12.122  -4.357   -0.53  -0.818   4.741   3.627  11.614   3.225   2.135
62 sm  -6.429  -9.616  -5.696  -0.533  -0.798   5.073   3.883   12.32   3.442   2.281
63 eu   -6.05  -8.352  -7.718  -0.542  -0.782   5.416   4.149  11.276   3.669   2.435
64 gd  -5.779  -7.565  -9.242  -0.564  -0.774   5.773   4.427  11.946   3.904   2.595
65 tb  -5.525   -6.98  -9.498  -0.591  -0.767   6.153   4.721   9.242   4.151   2.764
66 dy   -5.25  -6.492 -10.423  -0.619  -0.761   6.549   5.026   9.748    4.41    2.94
67 ho   -5.04  -6.112 -12.255  -0.666  -0.765   6.958   5.343   3.704   4.678   3.124
68 er  -4.878   -5.81  -9.733  -0.723  -0.773   7.387   5.675   3.937   4.958   3.316
69 tm  -4.753  -5.565  -8.488  -0.795   -0.79   7.833   6.022   4.181   5.248   3.515
70 yb  -4.652  -5.361  -7.701  -0.884  -0.815   8.291   6.378   4.432   5.548   3.723
71 lu   -4.58   -5.19  -7.133  -0.988  -0.847   8.759   6.745   4.693   5.858   3.937
72 hf  -4.592  -5.088  -6.715  -1.118   -0.89   9.277   7.148   4.977   6.185   4.164
73 ta   -4.54  -4.948  -6.351  -1.258  -0.937   9.811   7.565   5.271   6.523   4.399
74 w   -4.499  -4.823  -6.048  -1.421  -0.993  10.364   7.996   5.577   6.872   4.643
75 re  -4.483  -4.719   -5.79  -1.598  -1.048  10.929   8.439   5.891   7.232   4.894
76 os  -4.503  -4.647  -5.581  -1.816  -1.127   11.52   8.903   6.221   7.605   5.156
77 ir  -4.527  -4.578  -5.391  -2.066  -1.216   12.14   9.389   6.566    7.99   5.427
78 pt  -4.584  -4.535  -5.233  -2.352  -1.319  12.787   9.895   6.925   8.388   5.708
79 au  -4.668   -4.51  -5.096  -2.688  -1.438  13.451  10.418   7.297   8.798   5.998
80 hg  -4.803  -4.523   -4.99  -3.084  -1.576  14.143  10.963   7.686   9.223   6.299
81 tl  -4.945  -4.532  -4.883  -3.556   -1.73   14.86  11.528   8.089   9.659    6.61
82 pb  -5.161  -4.596  -4.818  -4.133   -1.91  15.595  12.108   8.505  10.102    6.93
83 bi   -5.42  -4.688  -4.776  -4.861  -2.116  16.341    12.7    8.93  10.559   7.258
84 po  -5.742  -4.817  -4.756  -5.924  -2.353  17.139  13.331   9.383  11.042     7.6
85 at  -6.132  -4.992  -4.772  -7.444   -2.63  17.942  13.969   9.843   9.961   7.949
86 rn  -6.545  -5.173  -4.787  -8.862  -2.932  18.775  14.629  10.317  10.403   8.307
87 fr  -7.052  -5.402  -4.833  -7.912  -3.285  19.615  15.299  10.803   7.754   8.674
88 ra  -7.614  -5.659  -4.898   -7.62  -3.702  20.461  15.977  11.296   8.105   9.047
89 ac  -8.318  -5.976  -4.994  -7.725  -4.192  21.327  16.668  11.799   8.472   9.428
90 th   -9.15  -6.313  -5.091  -8.127  -4.784   22.24  17.397   12.33    8.87   9.819
91 pa -10.382  -6.695  -5.216   -8.96  -5.555  23.161   18.14  12.868   9.284  10.227
92 u   -10.93  -7.126  -5.359 -10.673  -6.735  23.121  18.879  13.409   9.654  10.637
93 np -12.152  -7.624  -5.529 -11.158  -7.842  24.097  19.642  13.967   4.148    9.57
94 pu  -12.28  -8.187  -5.712  -9.725  -8.473  23.658  20.425  14.536    4.33   6.999
95 am -12.771  -8.872   -5.93  -8.926  -7.701  24.607  21.173  15.087   4.511   7.296
96 cm -13.513  -9.743  -6.176  -8.416  -7.388   25.54  21.896  15.634   4.697   7.589
97 bk -14.827 -10.539  -6.498   -7.99  -7.485  26.801  21.942  16.317   4.908   7.931
98 ze       0       0       0       0       0       0       0       0       0       0
"""

MAGNETIC_EXTRA = """
 96 MPR3     0.0504    24.9989     0.2572    12.0377     0.7142     5.0039    -0.0219
 97 MO1    0.115285    85.1973   0.556229    25.2522   0.332476    6.36207 -0.00460676
 98 JCE2   0.031972   8.926222   0.265792    7.67851   0.682151   2.329783   0.020578
 99 JCE2   0.051183   6.115375   0.277738   7.952485   0.654079      2.287   0.016355
100 JPR3   0.023288   0.582954   0.349391   5.601756   0.615363   1.932779   0.011454
101 JND2   0.089354   2.282004   0.206157   1.708607   0.669916   2.297662    0.04839
102 JND3   0.073287   4.412361   0.371485   4.019648   0.539459   1.557985   0.017335
103 JGD3   0.060537  10.775218   0.271475  13.097898   0.665241   3.162837   0.001566
104 JTB2   0.049801  18.734161   0.277437   10.08413   0.661194   2.745624   0.010774
105 JTB3   0.049792   15.11219   0.270644   9.158312   0.679388    2.88026  -0.000131
106 JDY2   0.175586   5.938148   0.228867  11.464046   0.583298   2.167554   0.011186
107 JDY3   0.146536  12.639305   0.375822   5.511785   0.515731   2.090789   0.093576
108 JHO2   0.023234    0.70324   0.270745   9.993475   0.677581   2.521403   0.027101
109 JHO2   0.023234    0.70324   0.270745   9.993475   0.677581   2.521403   0.027101
110 JHO3   0.043204   0.910121   0.279392   8.683387   0.668537   2.417518   0.008207
111 JER2   0.037734   6.081446   0.256447   9.598846   0.679204   2.139296   0.025543
112 JER3   0.038871   5.311772   0.259781   8.173226   0.678414   2.082836   0.022169
113 JTM2    0.03767   4.455198   0.254184   9.151058   0.677308   2.021746   0.029718
114 JTM3   0.028279   2.291633   0.265583     7.7767    0.67572   2.018924   0.029883
115 JYB3    0.09238   2.046342   0.258408   7.471918   0.609716   1.913869   0.038824
116 JO1    0.115285    85.1973   0.556229    25.2522   0.332476    6.36207 -0.00460676
"""

XRAY_LABELS = """
h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s cl cl-1 ar
k k+1 ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 mn+3 mn+4 fe fe+2 fe+3
co co+2 co+3 ni ni+2 ni+3 cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as se br br-1 kr rb rb+1 sr sr+2 y
y+3 zr zr+4 nb nb+3 nb+5 mo mo+3 mo+5 mo+6 tc ru ru+3 ru+4 rh rh+3 rh+4 pd pd+2 pd+4 ag ag+1 ag+2
cd cd+2 in in+3 sn sn+2 sn+4 sb sb+3 sb+5 te i i-1 xe cs cs+1 ba ba+2 la la+3 ce ce+3 ce+4 pr pr+3
pr+4 nd nd+3 pm pm+3 sm sm+3 eu eu+2 eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3 er er+3 tm tm+3 yb yb+2
yb+3 lu lu+3 hf hf+4 ta ta+5 w w+6 re os os+4 ir ir+3 ir+4 pt pt+2 pt+4 au au+1 au+3 hg hg+1 hg+2
tl tl+1 tl+3 pb pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra ra+2 ac ac+3 th th+4 pa u u+3 u+4 u+6 np np+3
np+4 np+6 pu pu+3 pu+4 pu+6 am cm bk cf o-2 ze d
"""

# Corrections of plain slips in the element rows above, each taken from the
# public source named beside it.
def element_corrections(rows):
    by_symb = {r["Symb"]: r for r in rows}
    # Deuterium carries its isotope mass, not hydrogen's weight plus one.
    by_symb["D"]["AtWe"] = "%.4f" % pt.D.mass
    # Ytterbium has a covalent radius like its neighbours.
    by_symb["YB"]["RCov"] = "%.2f" % pt.Yb.covalent_radius
    # The Pauling radius 2.71 belongs to the silicide ion Si(-4).
    si = by_symb["SI"]
    si["Oxid"][0] = -4
    # Absorption cross-sections of the neutron compilation (Ne 0.039, Hf 104.1).
    by_symb["NE"]["Sea"] = "%g" % pt.Ne.neutron.absorption
    by_symb["HF"]["Sea"] = "%g" % pt.Hf.neutron.absorption


# Row 98 of the anomalous-dispersion table is californium (Z 98), with the
# terms of the xraylib tables at the five K-alpha1 energies.
ANODES = (24, 26, 29, 42, 47)  # Cr, Fe, Cu, Mo, Ag


def kalpha1_kev():
    return [xl.LineEnergy(z, xl.KL3_LINE) for z in ANODES]


def xraylib_terms(z):
    e = kalpha1_kev()
    return [xl.Fi(z, x) for x in e], [-xl.Fii(z, x) for x in e]


# Magnetic form-factor ions of the International Tables (rows 1 to 95 of the
# <j0> table); the <j2> and <j4> tables follow the same order, the <j6> table
# rows 58 to 95.
MAGNETIC_IONS = """
SC0 SC1 SC2 TI0 TI1 TI2 TI3 V0 V1 V2 V3 V4 CR0 CR1 CR2 CR3 CR4 MN0 MN1 MN2 MN3 MN4 FE0 FE1 FE2 FE3
FE4 CO0 CO1 CO2 CO3 CO4 NI0 NI1 NI2 NI3 NI4 CU0 CU1 CU2 CU3 CU4 Y0 ZR0 ZR1 NB0 NB1 MO0 MO1 TC0 TC1
RU0 RU1 RH0 RH1 PD0 PD1 CE2 ND2 ND3 SM2 SM3 EU2 EU3 GD2 GD3 TB2 TB3 DY2 DY3 HO2 HO3 ER2 ER3 TM2 TM3
YB2 YB3 U3 U4 U5 NP3 NP4 NP5 NP6 PU3 PU4 PU5 PU6 AM2 AM3 AM4 AM5 AM6 AM7
"""
J6_FIRST = 58  # first <j0> row with a <j6> row


# ---------------------------------------------------------------------------
def lit(x):
    """Shortest decimal of the 4-byte real nearest to x, as a C++ float literal."""
    s = np.format_float_positional(np.float32(float(x)), unique=True, trim="0")
    return ("0.0" if s in ("0.", "-0.") else s if "." in s[:-1] else s.rstrip(".") + ".0") + "f"


def cstr(s):
    return '"' + s + '"'


def parse_elements():
    rows = []
    for line in ELEMENTS.strip("\n").splitlines():
        f = line.split()
        oxid, rion = [], []
        if f[8] != "-":
            for pair in f[8].split(","):
                st, rad = pair.split(":")
                oxid.append(int(st))
                rion.append(rad)
        name = {"-": ""}.get(f[2], f[2].replace("_", " "))
        rows.append(dict(row=int(f[0]), Symb=f[1], Name=name, Z=int(f[3]), AtWe=f[4], RCov=f[5],
                         RWaals=f[6], VAtm=f[7], Oxid=oxid, Rion=rion, SctF=f[9], SedInc=f[10], Sea=f[11]))
    assert [r["row"] for r in rows] == list(range(1, 109))
    return rows


def parse_dispersion():
    rows = []
    for line in DISPERSION.strip("\n").splitlines():
        f = line.split()
        rows.append(dict(row=int(f[0]), Symb=f[1], Fp=f[2:7], Fpp=f[7:12]))
    assert [r["row"] for r in rows] == list(range(1, 99))
    return rows


def dispersion_corrections(rows):
    fp, fpp = xraylib_terms(98)
    rows[97] = dict(row=98, Symb="cf", Fp=["%.3f" % v for v in fp], Fpp=["%.3f" % v for v in fpp])


def cctbx_label(label):
    """The cctbx spelling of an X-ray species label: fe+3 -> Fe3+, cv -> Cval."""
    special = {"cv": "Cval", "siv": "Sival"}
    if label in special:
        return special[label]
    for sign in "+-":
        if sign in label:
            el, q = label.split(sign)
            return el.capitalize() + q + sign
    return label.capitalize()


def atomic_number(label):
    """Atomic number of the element of an X-ray species label (fe+3, cv, v)."""
    sym = label.split("+")[0].split("-")[0]
    if sym in ("cv", "siv"):
        sym = sym[:-1]
    return pt.elements.symbol(sym.capitalize()).number


def xray_rows():
    labels = XRAY_LABELS.split()
    assert len(labels) == 214 and len(set(labels)) == 214
    rows = []
    for lab in labels[:211]:
        e = xray_scattering.it1992(cctbx_label(lab), True)
        g = e.fetch()
        rows.append(dict(Symb=lab, Z=atomic_number(lab), a=[lit(v) for v in g.array_of_a()], b=[lit(v) for v in g.array_of_b()],
                         c=lit(g.c())))
    h = rows[0]
    rows.append(dict(Symb="o-2", Z=8, a=[lit(v) for v in (4.758, 3.637, 0, 0)], b=[lit(v) for v in (7.831, 30.05, 0, 0)],
                     c=lit(1.594)))
    rows.append(dict(Symb="ze", Z=1, a=[lit(0)] * 4, b=[lit(0)] * 4, c=lit(0)))
    rows.append(dict(Symb="d", Z=1, a=h["a"], b=h["b"], c=h["c"]))
    return rows


def magnetic_file(root):
    """The magnetic form-factor coefficient file of the shared data, found
    beside the repository (or its worktree), or named by MAGNETIC_FF_TSV."""
    if os.environ.get("MAGNETIC_FF_TSV"):
        return os.environ["MAGNETIC_FF_TSV"]
    for up in (("..",), ("..", "..")):
        p = os.path.join(root, *up, "shared", "data", "magnetic_form_factors.tsv")
        if os.path.exists(p):
            return p
    raise SystemExit("magnetic_form_factors.tsv not found: set MAGNETIC_FF_TSV")


def read_magnetic_file(path):
    """Rows of the coefficient file by (ion label, order): the label in upper
    case with its charge ("FE3"), the seven coefficients A a B b C c D as
    printed there. The columns are found by the header line; rows of the long
    form (d or E given) do not fit seven coefficients and are left out."""
    rows, header = {}, None
    with open(path, encoding="utf-8") as fh:
        for line in fh:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            f = line.split("\t")
            if header is None:
                header = {name: k for k, name in enumerate(f)}
                for name in ("ion", "charge", "order", "A", "a", "B", "b", "C", "c", "D", "d", "E"):
                    assert name in header, "column %s missing from %s" % (name, path)
                continue
            f += [""] * (len(header) - len(f))
            if f[header["d"]].strip() or f[header["E"]].strip():
                continue
            key = (f[header["ion"]].upper() + str(int(f[header["charge"]])), int(f[header["order"]]))
            assert key not in rows, "row %s twice in %s" % (key, path)
            rows[key] = [f[header[c]] for c in ("A", "a", "B", "b", "C", "c", "D")]
    return rows


# Rows whose coefficients are fixed by the table's own definition: kept as
# given here whatever the coefficient file says (the file rounds some of
# their exponents to 3 decimals). (order, row of its table): label, A a B b C c D.
MAGNETIC_FIXED = {
    (0, 1): ("SC0", "0.2512 90.0296 0.3290 39.4021 0.4235 14.3222 -0.0043"),
    (0, 20): ("MN2", "0.4220 17.6840 0.5948 6.0050 0.0043 -0.6090 -0.0219"),
    (0, 26): ("FE3", "0.3972 13.2442 0.6295 4.9034 -0.0314 0.3496 0.0044"),
    (2, 26): ("FE3", "1.3602 11.9980 1.5188 5.0030 0.4705 1.9910 0.0038"),
    (4, 26): ("FE3", "-0.5507 11.4930 0.2153 4.9060 0.3468 1.5230 0.0095"),
    (6, 1): ("CE2", "-0.1212 7.9940 -0.0639 4.0240 0.1519 1.0960 0.0078"),
}


def magnetic_tables(root):
    ions = MAGNETIC_IONS.split()
    assert len(ions) == 95
    path = magnetic_file(root)
    data = read_magnetic_file(path)
    missing = []

    def table(order, labels, prefix):
        rows = []
        for i, ion in enumerate(labels, 1):
            fixed = MAGNETIC_FIXED.get((order, i))
            if fixed:
                assert fixed[0] == ion, (order, i, ion)
                vals = fixed[1].split()
            elif (ion, order) in data:
                vals = data[(ion, order)]
            else:
                missing.append("<j%d> %s (row %d)" % (order, ion, i))
                continue
            rows.append(dict(Symb=prefix + ion, SctM=[lit(v) for v in vals], sum=sum(float(vals[k]) for k in (0, 2, 4, 6))))
        return rows

    j0 = table(0, ions, "M")
    j2 = table(2, ions, "")
    j4 = table(4, ions, "")
    j6 = table(6, ions[J6_FIRST - 1:], "")
    if missing:
        raise SystemExit("%s lacks rows the tables list (none is invented): %s" % (path, ", ".join(missing)))
    for r in j0:
        assert abs(r["sum"] - 1) <= 0.003, (r["Symb"], r["sum"])
    for line in MAGNETIC_EXTRA.strip("\n").splitlines():
        f = line.split()
        assert int(f[0]) == len(j0) + 1
        j0.append(dict(Symb=f[1], SctM=[lit(v) for v in f[2:9]]))
    return j0, j2, j4, j6


# ---------------------------------------------------------------------------
def braces(vals):
    return "{" + ", ".join(vals) + "}"


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    print("wrote", path)


def element_source(elements, dispersion):
    out = [HEADER % ("Element rows and anomalous-dispersion rows",
                     "Element data: weights, radii, atomic volumes, oxidation states with ionic\n"
                     "// radii; neutron constants of the 1992 compilation of scattering lengths and\n"
                     "// cross-sections. Anomalous-dispersion terms f', f'' at the K-alpha\n"
                     "// radiations of Cr, Fe, Cu, Mo and Ag."),
           "const element_data chem_info_data[num_chem_info] = {"]
    for r in elements:
        ox = r["Oxid"] + [0] * (5 - len(r["Oxid"]))
        ri = [lit(v) for v in r["Rion"]] + [lit(0)] * (5 - len(r["Rion"]))
        vals = [cstr(r["Symb"]), cstr(r["Name"]), str(r["Z"]), lit(r["AtWe"]), lit(r["RCov"]), lit(r["RWaals"]),
                lit(r["VAtm"]), braces([str(v) for v in ox]), braces(ri), lit(r["SctF"]), lit(r["SedInc"]),
                lit(r["Sea"])]
        out.append("    {%s},  // %d %s" % (", ".join(vals), r["row"], r["Name"] or r["Symb"]))
    out.append("};")
    out.append("")
    out.append("const dispersion_data delta_fp_fpp_data[num_delta_fp_fpp] = {")
    for r in dispersion:
        vals = [cstr(r["Symb"]), braces([lit(v) for v in r["Fp"]]), braces([lit(v) for v in r["Fpp"]])]
        out.append("    {%s},  // %d %s" % (", ".join(vals), r["row"], r["Symb"]))
    out.append("};")
    out.append(FOOTER)
    return "\n".join(out)


def xray_source(rows):
    out = [HEADER % ("X-ray form-factor rows",
                     "Four Gaussians and a constant per species (International Tables Vol. C,\n"
                     "// Table 6.1.1.4), then the two-Gaussian oxide ion, the zero scatterer and\n"
                     "// deuterium."),
           "const xray_ff_data xray_form_data[num_xray_form] = {"]
    for i, r in enumerate(rows, 1):
        vals = [cstr(r["Symb"]), str(r["Z"]), braces(r["a"]), braces(r["b"]), r["c"]]
        out.append("    {%s},  // %d %s" % (", ".join(vals), i, r["Symb"]))
    out.append("};")
    out.append(FOOTER)
    return "\n".join(out)


def magnetic_source(tables):
    names = ("magnetic_form_data", "magnetic_j2_data", "magnetic_j4_data", "magnetic_j6_data")
    sizes = ("num_magnetic_form", "num_magnetic_j2", "num_magnetic_j4", "num_magnetic_j6")
    out = [HEADER % ("Magnetic form-factor rows",
                     "Coefficients A, a, B, b, C, c, D of <j0>, <j2>, <j4> and <j6> of the 3d, 4d,\n"
                     "// rare-earth and actinide ions (International Tables Vol. C, 4.4.5), and\n"
                     "// further <j0> sets of rare-earth ions and oxygen.")]
    for name, size, rows in zip(names, sizes, tables):
        out.append("const magnetic_ff_data %s[%s] = {" % (name, size))
        for i, r in enumerate(rows, 1):
            out.append("    {%s, %s},  // %d %s" % (cstr(r["Symb"]), braces(r["SctM"]), i, r["Symb"]))
        out.append("};")
        out.append("")
    out[-1] = FOOTER
    return "\n".join(out)


HEADER = """// %s of the module scattering_chemical_tables.
// %s
// Generated by scripts/gen_scatt_tables.py; edit the generator, not this file.
#include "crystlib/otl_chem_scatt.h"

namespace crystlib::scattering_chemical_tables::detail {
"""
FOOTER = """
}  // namespace crystlib::scattering_chemical_tables::detail
"""


# ---------------------------------------------------------------------------
# Reference values for the tests, from sources independent of the rows above.
EDGES = (xl.K_SHELL, xl.L1_SHELL, xl.L2_SHELL, xl.L3_SHELL, xl.M1_SHELL, xl.M2_SHELL, xl.M3_SHELL,
         xl.M4_SHELL, xl.M5_SHELL)


def near_edge(z, e_kev, frac=0.10):
    for s in EDGES:
        try:
            e = xl.EdgeEnergy(z, s)
        except ValueError:
            continue
        if e > 0 and abs(e_kev - e) <= frac * e:
            return 1
    return 0


def reference_fixture(elements):
    lines = ["# Reference values for the element and scattering tables, generated by",
             "# scripts/gen_scatt_tables.py.",
             "# mass <row> <symbol> <atomic mass, python3-periodictable>",
             "# bc <row> <symbol> <bound coherent scattering length in 10^-12 cm, python3-periodictable>",
             "# xraylib <Z> <column> <f'> <f''> <near an absorption edge 0|1>  (K-alpha1 energies)",
             "# sasaki <Z> <column> <f'> <f''> <near an absorption edge 0|1>  (python3-cctbx)"]
    for r in elements:
        sym = r["Symb"]
        if sym in ("ZE",):
            continue
        el = {"BS": pt.B[11], "D": pt.D}.get(sym) or pt.elements[r["Z"]]
        if sym != "BS":
            lines.append("mass %d %s %.6f" % (r["row"], sym, el.mass))
        if el.neutron.b_c is not None:
            lines.append("bc %d %s %.5f" % (r["row"], sym, el.neutron.b_c / 10.0))
    e = kalpha1_kev()
    for z in range(1, 99):
        fp, fpp = xraylib_terms(z)
        for k in range(5):
            lines.append("xraylib %d %d %.4f %.4f %d" % (z, k + 1, fp[k], fpp[k], near_edge(z, e[k])))
    wl = [12.398419843 / x for x in e]
    for z in range(3, 84):
        label = pt.elements[z].symbol
        try:
            t = sasaki.table(label, True)
        except (ValueError, RuntimeError):
            continue
        if t.atomic_number() != z:
            continue
        for k in range(5):
            v = t.at_angstrom(wl[k])
            lines.append("sasaki %d %d %.4f %.4f %d" % (z, k + 1, v.fp(), v.fdp(), near_edge(z, e[k])))
    return "\n".join(lines) + "\n"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    elements = parse_elements()
    element_corrections(elements)
    dispersion = parse_dispersion()
    dispersion_corrections(dispersion)
    write(os.path.join(root, "crystlib/otl_chem_scatt_tables.cpp"), element_source(elements, dispersion))
    write(os.path.join(root, "crystlib/otl_chem_scatt_xray.cpp"), xray_source(xray_rows()))
    write(os.path.join(root, "crystlib/otl_chem_scatt_magnetic.cpp"), magnetic_source(magnetic_tables(root)))
    write(os.path.join(root, "tests/data/chem_scatt_reference.txt"), reference_fixture(parse_elements()))


if __name__ == "__main__":
    main()
