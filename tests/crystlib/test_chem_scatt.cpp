// Element and scattering tables: the element table and its lookups, chemical
// symbols of atom labels, the anomalous-dispersion table with its radiation
// column, and the X-ray and magnetic form-factor tables. The listed rows are
// compared exactly; independent reference values (atomic masses, neutron
// scattering lengths, f' and f'') come from tests/data/chem_scatt_reference.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "crystlib/otl_chem_scatt.h"

using namespace crystlib;
using namespace crystlib::scattering_chemical_tables;

namespace {

// Element rows as listed: row, symbol, name, Z, AtWe, RCov, RWaals, VAtm,
// state:radius by slot, SctF, SedInc, Sea.
const char* const kElementRows = R"(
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
)";

// Anomalous-dispersion rows as listed: row, symbol, f' Cr Fe Cu Mo Ag, f'' Cr Fe Cu Mo Ag.
const char* const kDispersionRows = R"(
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
)";

// Rows 96 to 116 of the <j0> table: row, label, A a B b C c D.
const char* const kMagneticExtraRows = R"(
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
)";

// The order of the words is the data: the first word is the label of row 1, the last, d, that of
// row 214, and line breaks mean nothing. An added or removed label shifts every later row, and
// with it the row numbers written out in the X-ray tests, such as 52 for fe, 54 for fe+3 and 212
// for o-2. The labels are lower case because the lookups compare them letter by letter.
const char* const kXrayLabels = R"(
h h-1 he li li+1 be be+2 b c cv n o o-1 f f-1 ne na na+1 mg mg+2 al al+3 si siv si+4 p s cl
cl-1 ar k k+1 ca ca+2 sc sc+3 ti ti+2 ti+3 ti+4 v v+2 v+3 v+5 cr cr+2 cr+3 mn mn+2 mn+3 mn+4 fe
fe+2 fe+3 co co+2 co+3 ni ni+2 ni+3 cu cu+1 cu+2 zn zn+2 ga ga+3 ge ge+4 as se br br-1 kr rb
rb+1 sr sr+2 y y+3 zr zr+4 nb nb+3 nb+5 mo mo+3 mo+5 mo+6 tc ru ru+3 ru+4 rh rh+3 rh+4 pd pd+2
pd+4 ag ag+1 ag+2 cd cd+2 in in+3 sn sn+2 sn+4 sb sb+3 sb+5 te i i-1 xe cs cs+1 ba ba+2 la la+3
ce ce+3 ce+4 pr pr+3 pr+4 nd nd+3 pm pm+3 sm sm+3 eu eu+2 eu+3 gd gd+3 tb tb+3 dy dy+3 ho ho+3
er er+3 tm tm+3 yb yb+2 yb+3 lu lu+3 hf hf+4 ta ta+5 w w+6 re os os+4 ir ir+3 ir+4 pt pt+2 pt+4
au au+1 au+3 hg hg+1 hg+2 tl tl+1 tl+3 pb pb+2 pb+4 bi bi+3 bi+5 po at rn fr ra ra+2 ac ac+3 th
th+4 pa u u+3 u+4 u+6 np np+3 np+4 np+6 pu pu+3 pu+4 pu+6 am cm bk cf o-2 ze d
)";

// Labels in row order, one word per row. The same list serves four tables: the first 95 words
// without their first letter are the labels of the <j2> and <j4> rows, and words 58 to 95, again
// without it, those of the <j6> rows. JCE2 and JHO2 stand twice because two rows carry each of
// them, so the list has to stay an ordered sequence and can't become a set or a map.
const char* const kMagneticLabels = R"(
MSC0 MSC1 MSC2 MTI0 MTI1 MTI2 MTI3 MV0 MV1 MV2 MV3 MV4 MCR0 MCR1 MCR2 MCR3 MCR4 MMN0 MMN1 MMN2
MMN3 MMN4 MFE0 MFE1 MFE2 MFE3 MFE4 MCO0 MCO1 MCO2 MCO3 MCO4 MNI0 MNI1 MNI2 MNI3 MNI4 MCU0 MCU1
MCU2 MCU3 MCU4 MY0 MZR0 MZR1 MNB0 MNB1 MMO0 MMO1 MTC0 MTC1 MRU0 MRU1 MRH0 MRH1 MPD0 MPD1 MCE2
MND2 MND3 MSM2 MSM3 MEU2 MEU3 MGD2 MGD3 MTB2 MTB3 MDY2 MDY3 MHO2 MHO3 MER2 MER3 MTM2 MTM3 MYB2
MYB3 MU3 MU4 MU5 MNP3 MNP4 MNP5 MNP6 MPU3 MPU4 MPU5 MPU6 MAM2 MAM3 MAM4 MAM5 MAM6 MAM7 MPR3 MO1
JCE2 JCE2 JPR3 JND2 JND3 JGD3 JTB2 JTB3 JDY2 JDY3 JHO2 JHO2 JHO3 JER2 JER3 JTM2 JTM3 JYB3 JO1
)";

// Splits at any run of blanks and line breaks, so the layout of a label block has no effect on the
// result. An empty text gives an empty vector, which the size checks of the callers catch before a
// label is used.
std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Turns a listing into one vector of fields per line, split at blanks. A field therefore can't
// hold a blank and can't be empty, which is why a missing name or an empty state list is written
// as a dash. Callers pick fields by position, so each listed row needs its full set of columns;
// the number of fields is not checked here.
std::vector<std::vector<std::string>> rows_of(const char* text) {
  std::istringstream in(text);
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    std::vector<std::string> f;
    for (std::string s; l >> s;) f.push_back(s);
    // The text starts with a line break right after the opening delimiter, which gives one line
    // without fields. Dropping such lines makes the number of rows equal to the number of listed
    // lines, as the size checks expect.
    if (!f.empty()) rows.push_back(f);
  }
  return rows;
}

// Converts straight to float, without a step through double, so that a listed decimal rounds to
// the same float as a literal with the same digits and can be compared for equality. Text that
// does not begin with a number gives 0 instead of an error.
float num(const std::string& s) { return std::strtof(s.c_str(), nullptr); }

// The tables are globals that outlive a single test, and several tests overwrite cells in them on
// purpose. Each test starts with this call so that its result does not depend on which tests ran
// before it. It may be called when some or none of the tables exist.
void remove_all() {
  remove_chem_info();
  remove_delta_fp_fpp();
  remove_magnetic_form();
  remove_xray_form();
}

// Cells where the library holds the value of the public source in place of a
// slip of the listing: (row, field) -> value.
const std::map<std::pair<int, std::string>, float> kCorrected = {
    {{108, "AtWe"}, 2.0141f},  // deuterium's isotope mass
    {{70, "RCov"}, 1.87f},     // ytterbium
    {{10, "Sea"}, 0.039f},     // neon absorption
    {{72, "Sea"}, 104.1f},     // hafnium absorption
};

// Compares one cell with the listing unless kCorrected has an entry for the same row and field, in
// which case the listed text is ignored. For row 108 and AtWe the listing says 2.00797 but the
// wanted value is 2.0141. The field name must be spelled as in kCorrected; with another spelling
// the entry is not found and the listed value is used.
void expect_field(int row, const std::string& field, float have, const std::string& listed) {
  auto it = kCorrected.find({row, field});
  const float want = it != kCorrected.end() ? it->second : num(listed);
  // Equality without a tolerance is intended: both sides are floats rounded from decimal text, so
  // a difference in a listed digit that changes the float is an error in the table.
  EXPECT_EQ(have, want) << "row " << row << " " << field;
}

// Scans from row 1 and compares whole labels, case included: "fe" gives 52 and "FE" gives 0. Rows
// are counted from 1, so 0 means not found and must not be used as an index. The table has to be
// filled before the call.
int xray_row(const std::string& key) {
  for (int i = 1; i <= num_xray_form; ++i)
    if (Xray_Form(i).Symb == key) return i;
  return 0;
}

// Returns the first row with the label, which matters here because labels repeat: JCE2 is on rows
// 98 and 99 and the result is 98. The second row of such a pair can be reached by its number but
// not through this function. As above, 0 means not found.
int magnetic_row(const std::string& key) {
  for (int i = 1; i <= num_magnetic_form; ++i)
    if (Magnetic_Form(i).Symb == key) return i;
  return 0;
}

// Masses and scattering lengths are keyed by table row and not by atomic number, because rows 106
// to 108 share their Z with other rows: hydrogen, deuterium and the zero scatterer all have Z 1.
// The dispersion values are keyed by Z and radiation column, 1 to 5. The third number of each
// entry is a flag, where anything but 0 marks a wavelength near an absorption edge.
struct reference {
  std::map<int, float> mass, bc;                       // by element row
  std::map<std::pair<int, int>, std::array<float, 3>> xraylib, sasaki;  // (Z, column) -> f', f'', near edge
};

// The file is read on the first call, and the result is kept for the tests that follow in the same
// process. Callers get a const reference to this one object, so no test can change the reference
// values of another.
const reference& fixture() {
  static const reference ref = [] {
    reference r;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/chem_scatt_reference.txt");
    // The fatal ASSERT form can't be used here, since it needs a function that returns void. With
    // a file that can't be opened the failure is recorded, the maps stay empty and reading goes
    // on, so the tests need their own guards against having nothing to compare.
    EXPECT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream l(line);
      std::string kind;
      l >> kind;
      // The first word of a line decides the layout of the rest. The kinds mass and bc are
      // followed by a row, a symbol and one value; other kinds are followed by Z, column, f', f''
      // and the edge flag.
      if (kind == "mass" || kind == "bc") {
        int row;
        std::string symb;
        float v;
        // The symbol is read to step over it and reach the value. It is neither stored nor
        // compared, so the row number alone ties a reference value to an element.
        l >> row >> symb >> v;
        (kind == "mass" ? r.mass : r.bc)[row] = v;
      } else {
        // This branch takes any kind other than mass and bc. What is not named xraylib is stored
        // under sasaki, so a new kind of line in the data file needs a branch of its own before it
        // is added.
        int z, col;
        float fp, fpp, edge;
        l >> z >> col >> fp >> fpp >> edge;
        (kind == "xraylib" ? r.xraylib : r.sasaki)[{z, col}] = {fp, fpp, edge};
      }
    }
    // Keys that occur twice in the file keep the value read last, since each line is stored by
    // assignment.
    return r;
  }();
  return ref;
}

}  // namespace

// ---------------------------------------------------------------------------
// Element table

TEST(ChemInfo, EveryRowAsListed) {
  // Releasing first makes set_chem_info create the table from nothing. Without it, a table left by
  // an earlier test would merely be refilled, and the first allocation would go untested here.
  remove_all();
  set_chem_info();
  // This check is fatal on purpose: the lines below index into the table, which makes sense only
  // once it has storage.
  ASSERT_TRUE(Chem_Info.allocated());
  EXPECT_EQ(Chem_Info.lbound(), 1);
  EXPECT_EQ(Chem_Info.ubound(), 108);
  const auto rows = rows_of(kElementRows);
  ASSERT_EQ(rows.size(), 108u);
  for (const auto& f : rows) {
    // The row number comes from the text and not from the position in the loop, so a misnumbered
    // line of the listing is compared with the row it names and shows up as a mismatch.
    const int i = std::stoi(f[0]);
    const element_row_type& r = Chem_Info(i);
    EXPECT_EQ(r.Symb, f[1]) << i;
    // Rows 104 and 105 have no name in the listing. The dash stands for the empty string there,
    // because splitting at blanks could not keep an empty column.
    EXPECT_EQ(r.Name, f[2] == "-" ? "" : f[2]) << i;
    EXPECT_EQ(r.Z, std::stoi(f[3])) << i;
    // Field 8 is the list of oxidation states and is handled further down, so the numeric fields
    // run 4 to 7 and then go on at 9.
    expect_field(i, "AtWe", r.AtWe, f[4]);
    expect_field(i, "RCov", r.RCov, f[5]);
    expect_field(i, "RWaals", r.RWaals, f[6]);
    expect_field(i, "VAtm", r.VAtm, f[7]);
    expect_field(i, "SctF", r.SctF, f[9]);
    expect_field(i, "SedInc", r.SedInc, f[10]);
    expect_field(i, "Sea", r.Sea, f[11]);
    // Counts the state:radius pairs as they are read. Phosphorus, "-3:2.12,+3:0,+4:0,+5:0.34",
    // must hold the states -3, 3, 4, 5 in slots 1 to 4 with the radii 2.12, 0, 0, 0.34, and slot 5
    // must be empty. A radius of 0 marks a state that is known but has no radius listed.
    int slot = 0;
    if (f[8] != "-") {
      std::istringstream pairs(f[8]);
      for (std::string p; std::getline(pairs, p, ',');) {
        ++slot;
        // std::stoi accepts a leading plus sign, so "+3" becomes 3 and needs no special case.
        int state = std::stoi(p.substr(0, p.find(':')));
        // The replacement is made here and not in kCorrected, because that map holds float cells
        // found by field name and has no place for a state in a numbered slot.
        if (i == 14 && state == -1) state = -4;  // the silicide ion Si(-4) of radius 2.71
        EXPECT_EQ(r.Oxid(slot), state) << i << " slot " << slot;
        EXPECT_EQ(r.Rion(slot), num(p.substr(p.find(':') + 1))) << i << " slot " << slot;
      }
    }
    // Slots behind the last listed pair must be zero in both arrays. For an element with a dash,
    // slot is still 0, so all five are checked.
    for (int j = slot + 1; j <= 5; ++j) {
      EXPECT_EQ(r.Oxid(j), 0) << i;
      EXPECT_EQ(r.Rion(j), 0.0f) << i;
    }
  }
  // Names that fill all twelve characters, and the long name of element 101.
  EXPECT_EQ(Chem_Info(59).Name, "Praseodymium");
  EXPECT_EQ(Chem_Info(91).Name, "Protactinium");
  EXPECT_EQ(Chem_Info(107).Name, "Zero-scatter");
  EXPECT_EQ(Chem_Info(101).Name, "Mendelevium");
}

// Checks rules that the table must keep as a whole, without using the listing. An error copied
// into both the table and the listing passes the row comparison but can still be caught here.
TEST(ChemInfo, WholeTableInvariants) {
  remove_all();
  set_chem_info();
  int states = 0, radii = 0;
  // Maps a number of filled state slots to the number of rows that have it, and is compared with
  // the expected distribution after the loop.
  std::map<int, int> rows_by_count;
  std::map<std::string, int> seen;
  for (int i = 1; i <= num_chem_info; ++i) {
    const element_row_type& r = Chem_Info(i);
    // The counter is raised before the comparison, so the first row with a symbol gives 1 and a
    // second one gives 2 and fails. Unique symbols mean that a lookup by symbol has one possible
    // answer.
    EXPECT_EQ(++seen[r.Symb], 1) << "symbol twice: " << r.Symb;
    // Two characters is the longest symbol a lookup can find, since characters beyond the second
    // are ignored: "FE+3" is looked up as iron.
    EXPECT_LE(r.Symb.size(), 2u);
    for (char c : r.Symb) EXPECT_TRUE(c >= 'A' && c <= 'Z') << r.Symb;
    EXPECT_LE(r.Name.size(), 12u);
    // Up to row 105 the row number equals the atomic number, so a row in this range can be reached
    // directly by Z. The three extra rows at the end break this rule and are checked separately
    // below.
    if (i <= 105) {
      EXPECT_EQ(r.Z, i);
    }
    int n = 0, with_radius = 0;
    for (int j = 1; j <= 5; ++j) {
      if (r.Oxid(j) != 0) {
        // Before slot j is counted, n is the number of filled slots already seen, so it equals j -
        // 1 exactly when no slot before j was empty. With slot 1 empty and slot 2 filled, n is 0
        // while j - 1 is 1, and the check fails. A state of 0 therefore always marks the end of
        // the list.
        EXPECT_EQ(n, j - 1) << r.Symb << ": gap before slot " << j;
        ++n;
      }
      if (r.Rion(j) != 0.0f) {
        // A radius needs a state in the same slot, since it is found through its state. The
        // reverse does not hold: nitrogen lists +2 with radius 0.
        EXPECT_NE(r.Oxid(j), 0) << r.Symb;
        ++with_radius;
        if (r.Oxid(j) < 0) {  // anions
          // The bounds are the extremes of the table itself, 1.36 for fluorine -1 and 2.71 for
          // silicon -4, so they leave no slack. A new anion outside this range needs new bounds.
          EXPECT_GE(r.Rion(j), 1.36f);
          EXPECT_LE(r.Rion(j), 2.71f);
        } else {
          // Here too the limits are values that occur: 0.07 for fluorine +7 and 1.76 for francium
          // +1. The branch is also reached by a radius without a state, which the check above has
          // already reported.
          EXPECT_GE(r.Rion(j), 0.07f);
          EXPECT_LE(r.Rion(j), 1.76f);
        }
      }
    }
    // Ascending states, except carbon and nitrogen whose first slot holds +2.
    const int from = (r.Symb == "C" || r.Symb == "N") ? 2 : 1;
    // For most elements the comparison starts with slots 1 and 2. Carbon holds +2, -4, +4, so its
    // first pair would fail; starting one slot later compares -4 with +4. Nitrogen with +2, -3,
    // +3, +4, +5 is treated in the same way.
    for (int j = from + 1; j <= n; ++j) EXPECT_LT(r.Oxid(j - 1), r.Oxid(j)) << r.Symb;
    // Manganese is the one element with a radius in all five slots. Nitrogen also has five states,
    // but just two of them come with a radius.
    if (with_radius == 5) {
      EXPECT_EQ(r.Symb, "MN");
    }
    states += n;
    radii += with_radius;
    ++rows_by_count[n];
  }
  // The totals catch a state or radius that was dropped or added without breaking the order within
  // its row. They must be updated together with the distribution below whenever a state is added.
  EXPECT_EQ(states, 212);
  EXPECT_EQ(radii, 131);
  // The distribution agrees with the totals: 13 + 37 + 31 + 6 + 10 + 11 is 108 rows, and 37 + 2 x
  // 31 + 3 x 6 + 4 x 10 + 5 x 11 is 212 states.
  const std::map<int, int> expected_counts = {{0, 13}, {1, 37}, {2, 31}, {3, 6}, {4, 10}, {5, 11}};
  EXPECT_EQ(rows_by_count, expected_counts);
  // Boron-11 carries the Z of boron, and both the zero scatterer and deuterium that of hydrogen.
  // An atomic number of 1 or 5 is therefore not enough to tell which row is meant; the symbol is.
  EXPECT_EQ(Chem_Info(106).Z, 5);
  EXPECT_EQ(Chem_Info(107).Z, 1);
  EXPECT_EQ(Chem_Info(108).Z, 1);
}

// Follows the table through its life: absent, filled, changed by hand, refilled, released twice
// and filled again.
TEST(ChemInfo, FillRefillRelease) {
  remove_all();
  EXPECT_FALSE(Chem_Info.allocated());
  set_chem_info();
  // The address is kept to prove that a refill writes into the existing storage. Code that holds a
  // pointer or reference to a row across a second set_chem_info relies on this.
  const element_row_type* storage = Chem_Info.data();
  // One cell of each sort is spoiled, a number, a string and an entry of a slot array, so a refill
  // that restores only some members of a row is noticed.
  Chem_Info(26).AtWe = -1.0f;
  Chem_Info(26).Symb = "XX";
  Chem_Info(3).Oxid(1) = 9;
  set_chem_info();  // keeps the storage, restores every row
  EXPECT_EQ(Chem_Info.data(), storage);
  EXPECT_EQ(Chem_Info.size(1), 108);
  EXPECT_EQ(Chem_Info(26).Symb, "FE");
  EXPECT_EQ(Chem_Info(26).AtWe, 55.847f);
  EXPECT_EQ(Chem_Info(3).Oxid(1), 1);
  remove_chem_info();
  EXPECT_FALSE(Chem_Info.allocated());
  remove_chem_info();  // absent: nothing happens
  EXPECT_FALSE(Chem_Info.allocated());
  set_chem_info();
  EXPECT_EQ(Chem_Info.size(1), 108);
  EXPECT_EQ(Chem_Info(26).AtWe, 55.847f);
}

// Compares the table with values that do not come from the listing, so that a slip shared by the
// listing and the library can still be found.
TEST(ChemInfo, ReferenceMassesAndScatteringLengths) {
  remove_all();
  set_chem_info();
  const reference& ref = fixture();
  // Guards against an empty or shortened data file, with which the loops below would run over
  // nothing and the test would pass.
  ASSERT_GE(ref.mass.size(), 100u);
  for (const auto& [row, mass] : ref.mass) {
    const float w = Chem_Info(row).AtWe;
    // A whole number is the sign of a mass number and not of a measured atomic weight, as with 97
    // for technetium or 209 for polonium. It also skips the zero scatterer with its mass of 0,
    // should the file list it.
    if (w == std::floor(w)) continue;  // mass number of an element without a stable isotope
    // The tolerance is relative, one part in a thousand: about 0.056 for iron and about 0.001 for
    // hydrogen.
    EXPECT_NEAR(w, mass, 1.0e-3 * mass) << Chem_Info(row).Symb;
  }
  // Strong absorbers and the isotope held for plutonium follow the 1992
  // compilation, which later values differ from by more than the tolerance.
  const std::vector<std::string> conventions = {"SM", "EU", "GD", "PU"};
  int compared = 0;
  for (const auto& [row, bc] : ref.bc) {
    const element_row_type& r = Chem_Info(row);
    // The table writes 0 where it has no scattering length, as for polonium, and comparing such a
    // cell with a real length would say nothing.
    if (r.SctF == 0.0f) continue;  // no value tabulated
    // These four are left out of the comparison but not of the test: the last loop checks them
    // against their own values.
    if (std::find(conventions.begin(), conventions.end(), r.Symb) != conventions.end()) continue;
    // The tolerance is absolute, because scattering lengths can be negative or close to zero, as
    // for vanadium with -0.0382, where a relative one would be too strict. In the table's unit of
    // 10^-12 cm, 0.05 is 0.5 fm.
    EXPECT_NEAR(r.SctF, bc, 0.05) << r.Symb;
    ++compared;
  }
  // Counts the comparisons actually made, so that too many skipped rows make the test fail instead
  // of hollowing it out.
  EXPECT_GE(compared, 85);
  // Those the package does not give as the compilation does, from the
  // compilation's table (fm, here in 10^-12 cm): Sm's 0.80 fm was held as
  // 0.8, ten times its length.
  const std::vector<std::pair<std::string, float>> compilation = {
      {"SM", 0.080f}, {"EU", 0.722f}, {"GD", 0.65f}, {"PU", 1.41f}};
  // The rows are found by walking the reference entries and comparing symbols. The found flag
  // turns an element missing from the data file into a failure; without it the inner loop would
  // end quietly with no check.
  for (const auto& [symbol, b] : compilation) {
    bool found = false;
    for (const auto& [row, bc] : ref.bc) {
      if (Chem_Info(row).Symb != symbol) continue;
      EXPECT_NEAR(Chem_Info(row).SctF, b, 1.0e-6f) << symbol;
      found = true;
    }
    EXPECT_TRUE(found) << symbol;
  }
}

// ---------------------------------------------------------------------------
// Lookups by chemical symbol

TEST(ElementLookups, EdgeCases) {
  // Each group below pairs an input with the result of one lookup, and the inputs differ between
  // groups because the lookups do not treat the second character of a symbol alike.
  struct mass_case {
    const char* symbol;
    float mass;
  };
  // Letter case does not matter, and characters after the second are ignored, so "FE+3" finds
  // iron. The second character is taken as it is, so "O1" matches no element and gives 0. The same
  // 0 comes back for "ZE", which is found and has mass 0, so the result alone does not tell an
  // unknown symbol from a massless one.
  for (auto [symbol, mass] : std::vector<mass_case>{{"FE", 55.847f},
                                                    {"Fe", 55.847f},
                                                    {"fe", 55.847f},
                                                    {"O1", 0.0f},  // second character is not blanked
                                                    {"O ", 15.9994f},
                                                    {"D ", 2.0141f},
                                                    {"BS", 10.81f},
                                                    {"ZE", 0.0f},
                                                    {"HA", 262.0f},
                                                    {"XX", 0.0f},
                                                    {"FE+3", 55.847f}}) {
    // The value set beforehand lies outside the expected results, so a lookup that leaves its
    // output untouched for an unknown symbol fails instead of passing by luck.
    float m = -9.0f;
    get_atomic_mass(symbol, m);
    EXPECT_EQ(m, mass) << symbol;
  }
  struct radius_case {
    const char* symbol;
    float radius;
  };
  // Unlike the mass lookup, this one finds oxygen for "O1" and "O2-", because a digit in second
  // place is dropped. A symbol that matches nothing, the empty one included, gives the default
  // 1.4. The default depends on the symbol being unknown and not on the radius being 0: astatine
  // is found and returns its 0. A letter in second place counts, so "CS" is cesium and not carbon.
  for (auto [symbol, radius] : std::vector<radius_case>{{"O1", 0.73f},
                                                        {"XX", 1.4f},
                                                        {"  ", 1.4f},
                                                        {"", 1.4f},
                                                        {"C ", 0.77f},
                                                        {"C", 0.77f},
                                                        {"CA", 1.74f},
                                                        {"FE+3", 1.17f},
                                                        {"O2-", 0.73f},
                                                        {"CS", 2.35f},
                                                        {"ZE", 0.82f},
                                                        {"AT", 0.0f},  // held as 0: returned as is
                                                        {"YB", 1.87f}}) {
    float r = -9.0f;
    get_covalent_radius(symbol, r);
    // The quotation marks make blank and empty symbols visible in a failure message.
    EXPECT_EQ(r, radius) << '"' << symbol << '"';
  }
  struct fermi_case {
    const char* symbol;
    float b;
  };
  // A digit in second place is dropped here as well, so "v1" gives the length of vanadium. An
  // unknown symbol gives 0, as do "PO" and "ZE", which are in the table with 0. Negative results
  // are real values and not error codes.
  for (auto [symbol, b] : std::vector<fermi_case>{{"H", -0.3739f},
                                                  {"D", 0.6671f},
                                                  {"B ", 0.53f},
                                                  {"BS", 0.665f},
                                                  {"V ", -0.0382f},
                                                  {"v1", -0.0382f},
                                                  {"NI", 1.03f},
                                                  {"ZE", 0.0f},
                                                  {"PO", 0.0f},
                                                  {"QQ", 0.0f}}) {
    float f = -9.0f;
    get_fermi_length(symbol, f);
    EXPECT_EQ(f, b) << symbol;
  }
  struct ionic_case {
    const char* symbol;
    int valence;
    float radius;
  };
  // The state must match exactly: manganese has 4 and 6 but not 5, and 5 gives 0, not the radius
  // of a neighbouring state. A result of 0 has two meanings, a state that is not listed (manganese
  // 5) and one listed without a radius (ruthenium 8). Valence 0 equals the content of the empty
  // slots, whose radius is 0 too, so the answer is 0 either way.
  for (auto [symbol, valence, radius] : std::vector<ionic_case>{{"MN", 4, 0.53f},
                                                                {"MN", 5, 0.0f},
                                                                {"MN", 6, 0.46f},
                                                                {"MN", 7, 0.46f},
                                                                {"N", 2, 0.0f},  // listed without a radius
                                                                {"O2", -2, 1.4f},
                                                                {"o-", -2, 1.4f},
                                                                {"FE", 0, 0.0f},
                                                                {"H", 0, 0.0f},
                                                                {"C ", -4, 2.6f},
                                                                {"C ", 4, 0.15f},
                                                                {"C ", 2, 0.0f},
                                                                {"SI", -4, 2.71f},
                                                                {"SI", -1, 0.0f},
                                                                {"FE", 2, 0.76f},
                                                                {"Fe", 3, 0.64f},
                                                                {"RU", 8, 0.0f},
                                                                {"U ", 4, 0.97f},
                                                                {"U ", 6, 0.0f},
                                                                {"XX", 2, 0.0f}}) {
    // Here the preset matters most, because 0 is the normal answer for a state without a radius
    // and a variable that started at 0 would hide a missing assignment.
    float r = -9.0f;
    get_ionic_radius(symbol, valence, r);
    EXPECT_EQ(r, radius) << symbol << " " << valence;
  }
}

// A caller of the lookups does not have to fill the table first. The test shows when the filling
// happens: on absence of the table, and not on each call.
TEST(ElementLookups, FillTheTableWhenAbsentAndAfterRelease) {
  remove_all();
  float m = 0.0f;
  get_atomic_mass("CU", m);
  EXPECT_TRUE(Chem_Info.allocated());
  EXPECT_EQ(m, 63.546f);
  // A present table is used as it is, without refilling.
  Chem_Info(29).AtWe = 1.0f;
  // The mass changed by hand comes back, which proves that the lookup did not refill. Such changes
  // last until the table is refilled or released.
  get_atomic_mass("CU", m);
  EXPECT_EQ(m, 1.0f);
  remove_chem_info();
  // After the release the lookup finds no table, fills it anew and returns the listed mass, so the
  // change made above is gone.
  get_atomic_mass("CU", m);
  EXPECT_EQ(m, 63.546f);
  // Formula weights of water and heavy water from the looked-up masses.
  float h = 0, d = 0, o = 0;
  get_atomic_mass("H", h);
  get_atomic_mass("D", d);
  get_atomic_mass("O", o);
  // Both sides perform the same float operations on the same values, so equality can be asked for
  // without a tolerance. Water comes to about 18.0153 and heavy water to about 20.0276; the
  // difference comes entirely from the D row, which is chosen by symbol although its Z is that of
  // hydrogen.
  EXPECT_EQ(2.0f * h + o, 2.0f * 1.00797f + 15.9994f);
  EXPECT_EQ(2.0f * d + o, 2.0f * 2.0141f + 15.9994f);
}

// Covers release from mixed states: nothing present, part of a group present, and several
// independent tables present at once.
TEST(ElementLookups, ReleasesAreIdempotentAndSelective) {
  remove_all();
  remove_all();  // all absent: nothing happens
  set_magnetic_form();
  // Two of the four magnetic tables are removed directly, so the group release meets both present
  // and absent members and has to test each one by itself.
  Magnetic_j2.deallocate();
  Magnetic_j6.deallocate();
  remove_magnetic_form();  // releases exactly the two present ones
  EXPECT_FALSE(Magnetic_Form.allocated());
  EXPECT_FALSE(Magnetic_j4.allocated());
  set_chem_info();
  set_delta_fp_fpp();
  set_xray_form();
  // The three tables are filled together and released one after the other, and after each step
  // those not yet released must still be there.
  remove_chem_info();  // each release touches its own table only
  EXPECT_TRUE(Anomalous_ScFac.allocated());
  EXPECT_TRUE(Xray_Form.allocated());
  remove_delta_fp_fpp();
  EXPECT_TRUE(Xray_Form.allocated());
  remove_xray_form();
  EXPECT_FALSE(Xray_Form.allocated());
}

// ---------------------------------------------------------------------------
// Chemical symbol of an atom label

TEST(ChemSymbol, FromAtomLabels) {
  remove_all();
  set_chem_info();
  // The expected number is -1 when the symbol is not an element, and the length argument is 2
  // unless a case sets another one.
  struct label_case {
    const char* label;
    const char* symbol;
    int z;  // -1: not written
    int len = 2;
  };
  // The first character is raised and the second lowered. Leading blanks are skipped, but a tab is
  // not, so "\tFe" yields a tab and "f". In second place a digit, a minus sign or a point is
  // dropped ("O1", "O-", "O."), while an underscore or a bracket is kept and gives a symbol that
  // is no element ("C_", "H("). A letter is kept too, so the label "Ow" does not give oxygen.
  // Length 1 cuts "Ca1" to "C", which is carbon, and length 4 still gives two characters.
  const std::vector<label_case> cases = {
      {"Fe2+", "Fe", 26},   {"O1", "O", 8},       {"CL1", "Cl", 17},  {"  ca12", "Ca", 20},
      {"O-", "O", 8},       {"O.", "O", 8},       {"C_1", "C_", -1},  {"H(1)", "H(", -1},
      {"Ow", "Ow", -1},     {"1A", "1a", -1},     {"", "", -1},       {"    ", "", -1},
      {"D1", "D", 1},       {"Ca1", "C", 6, 1},   {"Fe2+", "Fe", 26, 4}, {"\tFe", "\tf", -1},
      {"ZE", "Ze", 1},      {"bs", "Bs", 5},      {"c", "C", 6},      {"Se", "Se", 34},
  };
  for (const auto& c : cases) {
    // Both outputs start with values that show whether they were written. The symbol must be set
    // even for an empty label, where it becomes the empty string, while the number must keep its
    // -1 when no element matches.
    std::string symbol = "??";
    int z = -1;
    get_chemsymb(c.label, symbol, &z, c.len);
    EXPECT_EQ(symbol, c.symbol) << '"' << c.label << '"';
    EXPECT_EQ(z, c.z) << '"' << c.label << '"';
  }
}

// The symbol is cut from the label text alone; the table is needed just to turn it into an atomic
// number. Callers that leave out the number pay nothing for the table and do not bring it into
// being.
TEST(ChemSymbol, WithoutAtomicNumberTheTableIsNotTouched) {
  remove_all();
  std::string symbol;
  get_chemsymb("Fe3", symbol);
  EXPECT_EQ(symbol, "Fe");
  EXPECT_FALSE(Chem_Info.allocated());
  int z = 0;
  // Passing a place for the number is what triggers the filling, so this call has the side effect
  // that the one above must not have.
  get_chemsymb("Mn", symbol, &z);
  EXPECT_TRUE(Chem_Info.allocated());
  EXPECT_EQ(z, 25);
}

// ---------------------------------------------------------------------------
// Anomalous-dispersion table

TEST(AnomalousScFac, EveryRowAsListed) {
  // As with the elements, the table is released first so that the fill has to allocate it.
  remove_all();
  set_delta_fp_fpp();
  ASSERT_TRUE(Anomalous_ScFac.allocated());
  EXPECT_EQ(Anomalous_ScFac.lbound(), 1);
  EXPECT_EQ(Anomalous_ScFac.ubound(), 98);
  const auto rows = rows_of(kDispersionRows);
  ASSERT_EQ(rows.size(), 98u);
  for (const auto& f : rows) {
    const int i = std::stoi(f[0]);
    // The listing ends with a row of zeros named ze, while the table holds californium there, so
    // the two can't be compared.
    if (i == 98) continue;  // californium, below
    const dispersion_row_type& r = Anomalous_ScFac(i);
    EXPECT_EQ(r.Symb, f[1]);
    for (int k = 1; k <= 5; ++k) {
      // Fields 2 to 6 hold f' and 7 to 11 hold f'', both in the order Cr, Fe, Cu, Mo, Ag. Column 1
      // thus reads fields 2 and 7, and column 5 reads fields 6 and 11.
      EXPECT_EQ(r.Fp(k), num(f[1 + k])) << f[1] << " column " << k;
      EXPECT_EQ(r.Fpp(k), num(f[6 + k])) << f[1] << " column " << k;
    }
  }
  // Each anode metal at its own radiation.
  struct anode {
    // Written out by hand and not parsed, these values check the meaning of the columns: chromium
    // in column 1, iron in 2, copper in 3, molybdenum in 4 and silver in 5. The atomic number
    // serves as the row number, which works because the rows of this table run by Z.
    int z, column;
    float fp, fpp;
  };
  for (auto [z, column, fp, fpp] : std::vector<anode>{
           {24, 1, -2.161f, 0.548f}, {26, 2, -2.095f, 0.566f}, {29, 3, -2.019f, 0.589f},
           {42, 4, -1.825f, 0.688f}, {47, 5, -1.834f, 0.717f}}) {
    EXPECT_EQ(Anomalous_ScFac(z).Fp(column), fp);
    EXPECT_EQ(Anomalous_ScFac(z).Fpp(column), fpp);
  }
}

// Two comparisons with different strictness: row 98 must agree with the reference to its last
// digit, while the rest of the table comes from another compilation and is held to wide limits
// that catch misplaced rows, columns and signs.
TEST(AnomalousScFac, CaliforniumRowAndReferenceTerms) {
  remove_all();
  set_delta_fp_fpp();
  const reference& ref = fixture();
  // Row 98 is californium, the element that the X-ray row "cf" (Z 98) selects.
  EXPECT_EQ(Anomalous_ScFac(98).Symb, "cf");
  for (int k = 1; k <= 5; ++k) {
    // The at function throws when the key is missing, so a gap in the data file ends the test with
    // a failure instead of dropping a comparison.
    const auto& x = ref.xraylib.at({98, k});
    // The tolerance allows for rounding to three decimals, at most 0.0005, plus a little for the
    // float arithmetic.
    EXPECT_NEAR(Anomalous_ScFac(98).Fp(k), x[0], 6.0e-4);
    EXPECT_NEAR(Anomalous_ScFac(98).Fpp(k), x[1], 6.0e-4);
    // A row filled with zeros, like the last one of the listing, must not pass as californium.
    EXPECT_GT(Anomalous_ScFac(98).Fpp(k), 0.0f);
  }
  // Every row against xraylib, loosely: the two compilations differ by up to
  // a fifth of the value (more in f' of the heavy elements, whose relativistic
  // corrections differ) and by more near absorption edges.
  int tight = 0;
  for (int z = 1; z <= 98; ++z) {
    const dispersion_row_type& r = Anomalous_ScFac(z);
    for (int k = 1; k <= 5; ++k) {
      const auto& x = ref.xraylib.at({z, k});
      const bool edge = x[2] != 0.0f;
      // An extra allowance for f' that grows with the square of the atomic number: 1.3 for Z 98,
      // 0.325 for Z 49 and about 0.09 for iron.
      const double relativistic = 1.3 * (z / 98.0) * (z / 98.0);
      // Away from an edge, a reference f' of -2 at Z 49 allows a difference of 0.3 + 0.5 + 0.325 =
      // 1.125; near an edge the same value allows 1 + 1 + 0.325 = 2.325. The absolute value keeps
      // the tolerance positive, since f' is mostly negative.
      EXPECT_NEAR(r.Fp(k), x[0], (edge ? 1.0 + 0.5 * std::fabs(x[0]) : 0.3 + 0.25 * std::fabs(x[0])) + relativistic)
          << r.Symb << " column " << k;
      // The same limits as for f' but without the term that grows with Z.
      EXPECT_NEAR(r.Fpp(k), x[1], edge ? 1.0 + 0.5 * std::fabs(x[1]) : 0.3 + 0.25 * std::fabs(x[1]))
          << r.Symb << " column " << k;
      EXPECT_GE(r.Fpp(k), 0.0f);
      // Away from edges the table follows the Sasaki values closely.
      auto s = ref.sasaki.find({z, k});
      // This second reference need not cover each pair of Z and column, so it is searched with
      // find and a gap is skipped, as are values near an edge. The count after the loops keeps the
      // skipping within bounds.
      if (s == ref.sasaki.end() || s->second[2] != 0.0f) continue;
      // Much tighter than the comparison above: a reference value of -5 allows 0.05 + 0.3 = 0.35.
      EXPECT_NEAR(r.Fp(k), s->second[0], 0.05 + 0.06 * std::fabs(s->second[0])) << r.Symb << " column " << k;
      EXPECT_NEAR(r.Fpp(k), s->second[1], 0.05 + 0.06 * std::fabs(s->second[1])) << r.Symb << " column " << k;
      ++tight;
    }
  }
  // Of the 98 x 5 = 490 pairs, at least 350 must have gone through the tight comparison; otherwise
  // the data file or its edge flags have changed.
  EXPECT_GE(tight, 350);
}

// The same life cycle as for the element table: a refill keeps the address and repairs a spoiled
// cell, a second release does nothing, and a fill after a release gives a complete table again.
TEST(AnomalousScFac, FillRefillRelease) {
  remove_all();
  set_delta_fp_fpp();
  const dispersion_row_type* storage = Anomalous_ScFac.data();
  Anomalous_ScFac(26).Fp(3) = 99.0f;
  set_delta_fp_fpp();
  EXPECT_EQ(Anomalous_ScFac.data(), storage);
  EXPECT_EQ(Anomalous_ScFac(26).Fp(3), -1.179f);
  remove_delta_fp_fpp();
  EXPECT_FALSE(Anomalous_ScFac.allocated());
  remove_delta_fp_fpp();
  set_delta_fp_fpp();
  EXPECT_EQ(Anomalous_ScFac.size(1), 98);
  EXPECT_EQ(Anomalous_ScFac(26).Fpp(3), 3.204f);
}

TEST(AnomalousScFac, RadiationColumnOfWavelength) {
  struct wl {
    float lambda;
    int column;
  };
  // The expected columns follow from adding 0.1 to the wavelength and taking the first of the four
  // limits below that the sum exceeds. For 1.45 the sum 1.55 is above 1.54051, so copper's column
  // 3 is chosen although 1.45 itself is below the limit. For 0.5594 the sum 0.6594 exceeds none of
  // them and the last column, 5, is left. That column also takes a wavelength of 0, so there is no
  // separate answer for a meaningless input.
  for (auto [lambda, column] : std::vector<wl>{{2.5f, 1},
                                               {2.28962f, 1},  // Cr K-alpha1
                                               {1.9f, 2},
                                               {1.93597f, 2},  // Fe K-alpha1
                                               {1.789f, 3},    // Co: 1.889 is not above 1.93597
                                               {1.54056f, 3},
                                               {1.45f, 3},
                                               {0.7107f, 4},
                                               {0.5594f, 5},   // Ag K-alpha1
                                               {0.3f, 5},
                                               {0.0f, 5}}) {
    EXPECT_EQ(get_radiation_column(lambda), column) << lambda;
  }
  // A sum equal to a threshold goes to the next column.
  const float thresholds[] = {2.28962f, 1.93597f, 1.54051f, 0.70926f};
  // For each limit, looks for a float that gives exactly the limit once 0.1 is added. The
  // subtraction alone may miss it by a rounding step, so the wavelength is moved one float at a
  // time, first down while the sum is too large and then up while it is too small.
  for (int k = 0; k < 4; ++k) {
    float lambda = thresholds[k] - 0.1f;
    while (lambda + 0.1f > thresholds[k]) lambda = std::nextafter(lambda, 0.0f);
    while (lambda + 0.1f < thresholds[k]) lambda = std::nextafter(lambda, 10.0f);
    // Rounding may leave no float whose sum hits the limit exactly, so the case is checked only if
    // the search succeeded.
    if (lambda + 0.1f == thresholds[k]) {
      // The comparison is strict, so a sum equal to the first limit (k = 0) belongs to column 2
      // and one equal to the last limit (k = 3) to column 5.
      EXPECT_EQ(get_radiation_column(lambda), k + 2) << lambda;
    }
    // A wavelength just above a limit gets that limit's own column, because adding 0.1 does not
    // reach the next higher limit: 1.93597 + 0.1 is about 2.036, still below 2.28962.
    EXPECT_EQ(get_radiation_column(std::nextafter(thresholds[k], 10.0f)), k + 1);
  }
}

// ---------------------------------------------------------------------------
// X-ray form-factor table

TEST(XrayForm, LabelsSampleRowsAndElectronCounts) {
  // Starting from an absent table makes the fill allocate it, so the bounds checked next are those
  // of a fresh allocation.
  remove_all();
  set_xray_form();
  ASSERT_TRUE(Xray_Form.allocated());
  EXPECT_EQ(Xray_Form.lbound(), 1);
  EXPECT_EQ(Xray_Form.ubound(), 214);
  // The list is counted from 0 and the table from 1, hence the i - 1 in the comparison below.
  const auto labels = words(kXrayLabels);
  ASSERT_EQ(labels.size(), 214u);
  for (int i = 1; i <= 214; ++i) EXPECT_EQ(Xray_Form(i).Symb, labels[i - 1]) << i;

  // A row holds four pairs of amplitude a and exponent b and a constant c, the usual sum of
  // Gaussians for an X-ray form factor.
  struct sample {
    int row;
    const char* symb;
    int z;
    std::array<float, 4> a, b;
    float c;
  };
  // The samples include the unusual shapes of a row. Row 13 has a negative amplitude and exponent
  // in its fourth term and a large constant, yet 4.1916 + 1.63969 + 1.52673 - 20.307 + 21.9412 is
  // about 8.99, the 9 electrons of O-1. Row 212 uses two terms, row 213 is zero throughout, and
  // row 214 repeats the coefficients of hydrogen, since deuterium has the same electron cloud.
  const std::vector<sample> samples = {
      {1, "h", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
      {2, "h-1", 1, {0.897661f, 0.565616f, 0.415815f, 0.116973f}, {53.1368f, 15.187f, 186.576f, 3.56709f}, 0.002389f},
      {13, "o-1", 8, {4.1916f, 1.63969f, 1.52673f, -20.307f}, {12.8573f, 4.17236f, 47.0179f, -0.01404f}, 21.9412f},
      {52, "fe", 26, {11.7695f, 7.3573f, 3.5222f, 2.3045f}, {4.7611f, 0.3072f, 15.3535f, 76.8805f}, 1.0369f},
      {89, "mo+6", 42, {17.8871f, 11.175f, 6.57891f, 0.0f}, {1.03649f, 8.48061f, 0.058881f, 0.0f}, 0.344941f},
      {212, "o-2", 8, {4.758f, 3.637f, 0.0f, 0.0f}, {7.831f, 30.05f, 0.0f, 0.0f}, 1.594f},
      {213, "ze", 1, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
      {214, "d", 1, {0.493002f, 0.322912f, 0.140191f, 0.04081f}, {10.5109f, 26.1257f, 3.14236f, 57.7997f}, 0.003038f},
  };
  for (const auto& s : samples) {
    const xray_ff_row_type& r = Xray_Form(s.row);
    EXPECT_EQ(r.Symb, s.symb);
    EXPECT_EQ(r.Z, s.z) << s.symb;
    for (int i = 1; i <= 4; ++i) {
      EXPECT_EQ(r.a(i), s.a[i - 1]) << s.symb << " a" << i;
      EXPECT_EQ(r.b(i), s.b[i - 1]) << s.symb << " b" << i;
    }
    EXPECT_EQ(r.c, s.c) << s.symb;
  }
  // Rows whose fourth Gaussian is absent.
  for (const char* symb : {"mo+6", "pd+2", "ag+2", "cd+2", "in+3", "sb+5"}) {
    // The missing term is stored as a pair of zeros, so code that adds up four terms gets the
    // right sum without knowing how many are in use.
    const xray_ff_row_type& r = Xray_Form(xray_row(symb));
    EXPECT_EQ(r.a(4), 0.0f) << symb;
    EXPECT_EQ(r.b(4), 0.0f) << symb;
  }

  // f0(0) is the electron count Z - charge; the element of the label has Z.
  set_chem_info();
  int previous_z = 0;
  for (int i = 1; i <= 214; ++i) {
    const xray_ff_row_type& r = Xray_Form(i);
    // The last three rows, o-2, ze and d, are appended behind californium and break the order, so
    // it is checked up to 211. Equal neighbours are allowed because an atom and its ions share one
    // Z.
    if (i <= 211) {
      EXPECT_GE(r.Z, previous_z) << r.Symb;  // rows run by atomic number
      previous_z = r.Z;
    }
    // The zero scatterer has Z 1 but no electrons, so its sum of 0 would fail the count below.
    if (r.Symb == "ze") continue;
    int charge = 0;
    const auto sign = r.Symb.find_first_of("+-");
    // The sign is followed by a single digit in these labels: "fe+3" gives 3 and "o-2" gives -2. A
    // label without a sign keeps charge 0. Charges of ten and more, or a sign without a digit,
    // would not be read correctly.
    if (sign != std::string::npos) charge = (r.Symb[sign] == '+' ? 1 : -1) * (r.Symb[sign + 1] - '0');
    // At zero scattering angle each exponential is 1, so the form factor is the plain sum of the
    // amplitudes and the constant, whatever the exponents are.
    const float f0 = r.a(1) + r.a(2) + r.a(3) + r.a(4) + r.c;
    // For neutral iron the sum is 25.9904 against 26. For h-1 it is about 1.998 against 1 + 1 = 2,
    // since a negative charge adds electrons.
    EXPECT_NEAR(f0, static_cast<float>(r.Z - charge), 0.06f) << r.Symb;
    // Without a sign the position is npos, and substr then returns the whole label, so neutral
    // atoms need no separate branch.
    std::string element = r.Symb.substr(0, sign);
    // In these two labels the v is a suffix and not part of the element symbol. They are named one
    // by one because a general rule for a final v would also empty the label of vanadium.
    if (element == "cv" || element == "siv") element.pop_back();
    int z = -1;
    std::string symbol;
    // The lower-case label is put through the label routine, which ignores case and looks the
    // number up in the element table. This ties the X-ray rows to the element rows.
    get_chemsymb(element, symbol, &z);
    EXPECT_EQ(z, r.Z) << r.Symb;
  }
  const xray_ff_row_type& o2 = Xray_Form(212);
  // The oxide ion is a separate fit with two terms: 4.758 + 3.637 + 1.594 = 9.989, slightly under
  // its 10 electrons.
  EXPECT_NEAR(o2.a(1) + o2.a(2) + o2.a(3) + o2.a(4) + o2.c, 9.989f, 1e-5f);
}

TEST(XrayForm, LookupByLabelAndLifecycle) {
  remove_all();
  set_xray_form();
  struct key_case {
    const char* key;
    int row;
  };
  // Labels must match as a whole and in lower case. "v" must give vanadium and not stop earlier at
  // "cv" or "siv", and "c" must not be confused with "cv" or "ca". An upper-case key such as "FE"
  // finds nothing, so callers with element symbols have to convert them first.
  for (auto [key, row] : std::vector<key_case>{{"fe", 52}, {"fe+3", 54}, {"FE", 0}, {"Fe+3", 0}, {"v", 41},
                                               {"cv", 10}, {"c", 9}, {"siv", 24}, {"d", 214}, {"ze", 213},
                                               {"o-2", 212}, {"cf", 211}}) {
    EXPECT_EQ(xray_row(key), row) << key;
  }
  // Since no label repeats, the first match found by xray_row is also the only one. The magnetic
  // table does not have this property.
  std::map<std::string, int> seen;
  for (int i = 1; i <= 214; ++i) EXPECT_EQ(++seen[Xray_Form(i).Symb], 1) << Xray_Form(i).Symb;

  const xray_ff_row_type* storage = Xray_Form.data();
  // Spoils a cell before the refill, which must then restore the value while keeping the storage
  // in place.
  Xray_Form(52).c = 0.0f;
  set_xray_form();
  EXPECT_EQ(Xray_Form.data(), storage);
  EXPECT_EQ(Xray_Form(52).c, 1.0369f);
  remove_xray_form();
  EXPECT_FALSE(Xray_Form.allocated());
  remove_xray_form();
  set_xray_form();
  EXPECT_EQ(Xray_Form.size(1), 214);
  EXPECT_EQ(Xray_Form(54).Symb, "fe+3");
}

// ---------------------------------------------------------------------------
// Magnetic form-factor tables

TEST(MagneticForm, LabelsAlignmentAndListedRows) {
  // The four magnetic tables are filled by one call and are matched by position, so this test
  // checks their labels against each other as well as their coefficients.
  remove_all();
  set_magnetic_form();
  // The sizes are fatal checks because the loops below index up to them. They differ: 95 ions have
  // <j2> and <j4> rows, 38 of these also have <j6>, and the remaining rows of the first table have
  // <j0> alone.
  ASSERT_EQ(Magnetic_Form.size(1), 116);
  ASSERT_EQ(Magnetic_j2.size(1), 95);
  ASSERT_EQ(Magnetic_j4.size(1), 95);
  ASSERT_EQ(Magnetic_j6.size(1), 38);
  const auto labels = words(kMagneticLabels);
  ASSERT_EQ(labels.size(), 116u);
  for (int i = 1; i <= 116; ++i) EXPECT_EQ(Magnetic_Form(i).Symb, labels[i - 1]) << i;
  for (int i = 1; i <= 95; ++i) {
    // Row i of the higher orders must be the same ion as row i of the first table. The labels
    // differ by the leading letter, which substr(1) removes: "MFE3" becomes "FE3".
    EXPECT_EQ(Magnetic_j2(i).Symb, labels[i - 1].substr(1)) << i;
    EXPECT_EQ(Magnetic_j4(i).Symb, labels[i - 1].substr(1)) << i;
  }
  // The <j6> table starts at a later ion. Its row 1 belongs to word 57 counted from 0, which is
  // MCE2, and its row 38 to word 94, which is MAM7.
  for (int k = 1; k <= 38; ++k) EXPECT_EQ(Magnetic_j6(k).Symb, labels[k + 56].substr(1)) << k;

  using coeffs = std::array<float, 7>;
  // The seven coefficients are stored as A, a, B, b, C, c, D: amplitudes at the odd positions,
  // exponents at positions 2, 4 and 6, and the constant last.
  auto expect_row = [](const magnetic_ff_row_type& r, const char* symb, const coeffs& v) {
    EXPECT_EQ(r.Symb, symb);
    for (int j = 1; j <= 7; ++j) EXPECT_EQ(r.SctM(j), v[j - 1]) << symb << " coefficient " << j;
  };
  expect_row(Magnetic_Form(1), "MSC0", {0.2512f, 90.0296f, 0.3290f, 39.4021f, 0.4235f, 14.3222f, -0.0043f});
  expect_row(Magnetic_Form(20), "MMN2", {0.4220f, 17.6840f, 0.5948f, 6.0050f, 0.0043f, -0.6090f, -0.0219f});
  expect_row(Magnetic_Form(26), "MFE3", {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f});
  // Row 26 is checked in three tables, so a shift of one table against the others shows up in the
  // coefficients even if the labels were right.
  expect_row(Magnetic_j2(26), "FE3", {1.3602f, 11.9980f, 1.5188f, 5.0030f, 0.4705f, 1.9910f, 0.0038f});
  expect_row(Magnetic_j4(26), "FE3", {-0.5507f, 11.4930f, 0.2153f, 4.9060f, 0.3468f, 1.5230f, 0.0095f});
  expect_row(Magnetic_j6(1), "CE2", {-0.1212f, 7.9940f, -0.0639f, 4.0240f, 0.1519f, 1.0960f, 0.0078f});
  // Rows of the coefficient file of the shared data, where other copies of
  // the International Tables differ: exponents of three decimals, the
  // <j2> row of V0, the <j2> and <j4> rows of Ni3 (terms in the order of the
  // tables), a negative exponent.
  expect_row(Magnetic_Form(15), "MCR2", {1.2024f, -0.005f, 0.4158f, 20.548f, 0.6032f, 6.956f, -1.2218f});
  expect_row(Magnetic_Form(3), "MSC2", {0.5048f, 31.403f, 0.5186f, 10.99f, -0.0241f, 1.183f, 0.0f});
  expect_row(Magnetic_j2(8), "V0", {3.76f, 21.831f, 2.4026f, 7.546f, 0.4464f, 2.663f, 0.0017f});
  expect_row(Magnetic_j2(36), "NI3", {1.4683f, 8.671f, 0.1794f, 1.106f, 1.1068f, 3.257f, -0.0023f});
  expect_row(Magnetic_j4(36), "NI3", {-0.4014f, 9.046f, 0.2314f, 3.075f, 0.2192f, 1.084f, 0.006f});
  // Each line gives its own row number and label followed by the seven coefficients, so the values
  // start at field 2.
  const auto extra = rows_of(kMagneticExtraRows);
  ASSERT_EQ(extra.size(), 21u);
  for (const auto& f : extra) {
    coeffs v;
    for (int j = 0; j < 7; ++j) v[j] = num(f[2 + j]);
    expect_row(Magnetic_Form(std::stoi(f[0])), f[1].c_str(), v);
  }
  // <j0>(0) = A + B + C + D is 1 within 0.003 for every ion of the
  // International Tables (rows 96 to 116 are other fits: JND2 and JDY3 give
  // 1.014 and 1.132).
  for (int i = 1; i <= 95; ++i) {
    // With the exponentials equal to 1 at zero angle, the value is the sum of the odd positions.
    // For MSC0 this is 0.2512 + 0.3290 + 0.4235 - 0.0043 = 0.9994. An amplitude swapped with an
    // exponent would be far off, since the sum would then contain a number such as 90.
    const auto& m = Magnetic_Form(i).SctM;
    EXPECT_NEAR(m(1) + m(3) + m(5) + m(7), 1.0f, 0.003f) << Magnetic_Form(i).Symb;
  }
}

TEST(MagneticForm, LookupByLabelAndLifecycle) {
  remove_all();
  set_magnetic_form();
  struct key_case {
    const char* key;
    int row;
  };
  // The keys include pairs that differ by one letter, MO1 on row 97 and MMO1 on row 49, and the
  // repeated JCE2 and JHO2, for which the first row is expected. Lower case and an ion that is not
  // listed both give 0.
  for (auto [key, row] : std::vector<key_case>{{"MFE3", 26}, {"MCE2", 58}, {"MAM7", 95}, {"MPR3", 96},
                                               {"MO1", 97}, {"MMO1", 49}, {"JCE2", 98}, {"JHO2", 108},
                                               {"JO1", 116}, {"mfe3", 0}, {"MV3", 11}, {"MFE9", 0}}) {
    EXPECT_EQ(magnetic_row(key), row) << key;
  }
  // Higher orders of an ion by position.
  EXPECT_EQ(Magnetic_j6(58 - magnetic_j6_first_row + 1).Symb, "CE2");
  // The position in the <j6> table is the row number minus the first row plus 1. With CE2 from row
  // 58 at position 1, row 95 comes to 95 - 58 + 1 = 38, the last entry. Rows before 58 or after 95
  // have no <j6> entry and would fall outside the table.
  EXPECT_EQ(Magnetic_j6(95 - magnetic_j6_first_row + 1).Symb, "AM7");
  // The two rows named JCE2 are different fits, so taking the first match is a real choice: the
  // coefficients of row 99 are reached by number alone.
  EXPECT_NE(Magnetic_Form(98).SctM, Magnetic_Form(99).SctM);
  // The JHO2 rows, in contrast, are plain duplicates. They must both stay, because removing one
  // would move the rows behind it.
  EXPECT_EQ(Magnetic_Form(108).SctM, Magnetic_Form(109).SctM);
  // JO1 on the last row holds the same coefficients as MO1 on row 97, so the two labels are two
  // names for one fit.
  EXPECT_EQ(Magnetic_Form(116).SctM, Magnetic_Form(97).SctM);

  // The addresses of all four tables are taken, because each has its own storage and a refill must
  // leave each of them in place.
  const magnetic_ff_row_type* storage[] = {Magnetic_Form.data(), Magnetic_j2.data(), Magnetic_j4.data(),
                                           Magnetic_j6.data()};
  // The change is made in one of the higher orders and not in the first table, to show that the
  // refill reaches these as well.
  Magnetic_j4(26).SctM(1) = 5.0f;
  set_magnetic_form();
  EXPECT_EQ(Magnetic_Form.data(), storage[0]);
  EXPECT_EQ(Magnetic_j2.data(), storage[1]);
  EXPECT_EQ(Magnetic_j4.data(), storage[2]);
  EXPECT_EQ(Magnetic_j6.data(), storage[3]);
  EXPECT_EQ(Magnetic_j4(26).SctM(1), -0.5507f);
  // A table that is absent is created by itself.
  Magnetic_j6.deallocate();
  // Here three tables exist and one does not, so the fill must decide for each table by itself
  // whether to allocate it. A single test for the whole group would leave <j6> absent.
  set_magnetic_form();
  EXPECT_EQ(Magnetic_j6.size(1), 38);
  remove_magnetic_form();
  // The conditions are joined by or, so one table left behind is enough to fail the check.
  EXPECT_FALSE(Magnetic_Form.allocated() || Magnetic_j2.allocated() || Magnetic_j4.allocated() ||
               Magnetic_j6.allocated());
  remove_magnetic_form();
  // A fill after the double release must work as the first one did; the label of row 26 stands as
  // a sample for the restored contents.
  set_magnetic_form();
  EXPECT_EQ(Magnetic_Form(26).Symb, "MFE3");
}
