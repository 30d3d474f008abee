#!/usr/bin/python3
"""Generator of the space-group reference tables of the module symmetry_tables.

Writes, from the data below and from Debian's python3-cctbx (run it with
/usr/bin/python3):

  crystlib/otl_sym_table_spgr.cpp      the 612 settings rows, the generator texts of
                                       the 230 groups, the Wyckoff row of each setting
  crystlib/otl_sym_table_wyckoff.cpp   the 273 rows of Wyckoff positions
  crystlib/otl_sym_table_equiv.cpp     the 230 rows of equivalent settings
  tests/data/sym_table_settings_reference.txt   cctbx's view of every settings row
  tests/data/sym_table_wyckoff_reference.txt    operators and multiplicities of every
                                                Wyckoff row, from cctbx

Sources: the symbols, Hall symbols, tags, generator texts, Schoenflies keys,
setting transformations and Wyckoff keys below are the library's own tables.
The asymmetric-unit boxes come from cctbx's direct-space asymmetric units
(International Tables, Vol. A), carried to each row's Hall setting; the
Wyckoff positions from cctbx's Wyckoff tables, rewritten into the library's
coordinate-text form, with the rows given below (WYCKOFF_FIXED) taking
precedence. Every table is checked against cctbx before anything is written.
The generated files are committed; the build never runs this script.

  /usr/bin/python3 scripts/gen_sym_tables.py [repository root]
"""
import os
import random
import re
import sys
from fractions import Fraction as Fr

from cctbx import sgtbx
from cctbx.sgtbx.direct_space_asu import reference_table as asu_table

# ---------------------------------------------------------------------------
# Settings table: row, space-group number, Hermann-Mauguin symbol, Hall symbol
# (a double quote stands for itself), tag. Row 113 is the B-centred cell of
# P 1 2/c 1 (B 1 2/c 1, number 13), beside the B cells of groups 11 and 14.
# ---------------------------------------------------------------------------
SETTINGS = """
  1   1  P 1          | P 1              |
  2   1  A 1          | A 1              |
  3   1  B 1          | B 1              |
  4   1  C 1          | C 1              |
  5   1  I 1          | I 1              |
  6   1  R 1          | R 1              |
  7   1  F 1          | F 1              |
  8   2  P -1         | -P 1             |
  9   2  A -1         | -A 1             |
 10   2  B -1         | -B 1             |
 11   2  C -1         | -C 1             |
 12   2  I -1         | -I 1             |
 13   2  R -1         | -R 1             |
 14   2  F -1         | -F 1             |
 15   3  P 1 2 1      | P 2y             | b
 16   3  P 2          | P 2y             | b
 17   3  P 1 1 2      | P 2              | c
 18   3  P 2 1 1      | P 2x             | a
 19   4  P 1 21 1     | P 2yb            | b
 20   4  P 21         | P 2yb            | b
 21   4  P 1 1 21     | P 2c             | c
 22   4  P 21 1 1     | P 2xa            | a
 23   5  C 1 2 1      | C 2y             | b1
 24   5  C 2          | C 2y             | b1
 25   5  A 1 2 1      | A 2y             | b2
 26   5  A 2          | A 2y             | b2
 27   5  I 1 2 1      | I 2y             | b3
 28   5  I 2          | I 2y             | b3
 29   5  A 1 1 2      | A 2              | c1
 30   5  B 1 1 2      | B 2              | c2
 31   5  I 1 1 2      | I 2              | c3
 32   5  B 2 1 1      | B 2x             | a1
 33   5  C 2 1 1      | C 2x             | a2
 34   5  I 2 1 1      | I 2x             | a3
 35   6  P 1 M 1      | P -2y            | b
 36   6  P M          | P -2y            | b
 37   6  P 1 1 M      | P -2             | c
 38   6  P M 1 1      | P -2x            | a
 39   7  P 1 C 1      | P -2yc           | b1
 40   7  P C          | P -2yc           | b1
 41   7  P 1 N 1      | P -2yac          | b2
 42   7  P N          | P -2yac          | b2
 43   7  P 1 A 1      | P -2ya           | b3
 44   7  P A          | P -2ya           | b3
 45   7  P 1 1 A      | P -2a            | c1
 46   7  P 1 1 N      | P -2ab           | c2
 47   7  P 1 1 B      | P -2b            | c3
 48   7  P B 1 1      | P -2xb           | a1
 49   7  P N 1 1      | P -2xbc          | a2
 50   7  P C 1 1      | P -2xc           | a3
 51   8  C 1 M 1      | C -2y            | b1
 52   8  C M          | C -2y            | b1
 53   8  A 1 M 1      | A -2y            | b2
 54   8  A M          | A -2y            | b2
 55   8  I 1 M 1      | I -2y            | b3
 56   8  I M          | I -2y            | b3
 57   8  A 1 1 M      | A -2             | c1
 58   8  B 1 1 M      | B -2             | c2
 59   8  I 1 1 M      | I -2             | c3
 60   8  B M 1 1      | B -2x            | a1
 61   8  C M 1 1      | C -2x            | a2
 62   8  I M 1 1      | I -2x            | a3
 63   9  C 1 C 1      | C -2yc           | b1
 64   9  C C          | C -2yc           | b1
 65   9  A 1 N 1      | A -2yac          | b2
 66   9  A N          | A -2yac          | b2
 67   9  I 1 A 1      | I -2ya           | b3
 68   9  I A          | I -2ya           | b3
 69   9  A 1 A 1      | A -2ya           | -b1
 70   9  A A          | A -2ya           | -b1
 71   9  C 1 N 1      | C -2ybc          | -b2
 72   9  C N          | C -2ybc          | -b2
 73   9  I 1 C 1      | I -2yc           | -b3
 74   9  I C          | I -2yc           | -b3
 75   9  A 1 1 A      | A -2a            | c1
 76   9  B 1 1 N      | B -2bc           | c2
 77   9  I 1 1 B      | I -2b            | c3
 78   9  B 1 1 B      | B -2b            | -c1
 79   9  A 1 1 N      | A -2ac           | -c2
 80   9  I 1 1 A      | I -2a            | -c3
 81   9  B B 1 1      | B -2xb           | a1
 82   9  C N 1 1      | C -2xbc          | a2
 83   9  I C 1 1      | I -2xc           | a3
 84   9  C C 1 1      | C -2xc           | -a1
 85   9  B N 1 1      | B -2xbc          | -a2
 86   9  I B 1 1      | I -2xb           | -a3
 87  10  P 1 2/M 1    | -P 2y            | b
 88  10  P 2/M        | -P 2y            | b
 89  10  P 1 1 2/M    | -P 2             | c
 90  10  P 2/M 1 1    | -P 2x            | a
 91  11  P 1 21/M 1   | -P 2yb           | b
 92  11  P 21/M       | -P 2yb           | b
 93  11  P 1 1 21/M   | -P 2c            | c
 94  11  P 21/M 1 1   | -P 2xa           | a
 95  11  B 1 21/M 1   | -B 2yb           | b
 96  11  B 21/M       | -B 2yb           | b
 97  12  C 1 2/M 1    | -C 2y            | b1
 98  12  C 2/M        | -C 2y            | b1
 99  12  A 1 2/M 1    | -A 2y            | b2
100  12  A 2/M        | -A 2y            | b2
101  12  I 1 2/M 1    | -I 2y            | b3
102  12  I 2/M        | -I 2y            | b3
103  12  A 1 1 2/M    | -A 2             | c1
104  12  B 1 1 2/M    | -B 2             | c2
105  12  I 1 1 2/M    | -I 2             | c3
106  12  B 2/M 1 1    | -B 2x            | a1
107  12  C 2/M 1 1    | -C 2x            | a2
108  12  I 2/M 1 1    | -I 2x            | a3
109  12  F 1 2/M 1    | -F 2y            | b1
110  12  F 2/M        | -F 2y            | b1
111  13  P 1 2/C 1    | -P 2yc           | b1
112  13  P 2/C        | -P 2yc           | b1
113  13  B 1 2/C 1    | -B 2yc           | b1
114  13  P 1 2/N 1    | -P 2yac          | b2
115  13  P 2/N        | -P 2yac          | b2
116  13  P 1 2/A 1    | -P 2ya           | b3
117  13  P 2/A        | -P 2ya           | b3
118  13  P 1 1 2/A    | -P 2a            | c1
119  13  C 1 1 2/A    | -C 2a            | c1
120  13  P 1 1 2/N    | -P 2ab           | c2
121  13  P 1 1 2/B    | -P 2b            | c3
122  13  P 2/B 1 1    | -P 2xb           | a1
123  13  P 2/N 1 1    | -P 2xbc          | a2
124  13  P 2/C 1 1    | -P 2xc           | a3
125  14  P 1 21/C 1   | -P 2ybc          | b1
126  14  P 21/C       | -P 2ybc          | b1
127  14  B 1 21/C 1   | -B 2ybc          | b1
128  14  B 21/C       | -B 2ybc          | b1
129  14  P 1 21/N 1   | -P 2yn           | b2
130  14  P 21/N       | -P 2yn           | b2
131  14  P 1 21/A 1   | -P 2yab          | b3
132  14  P 21/A       | -P 2yab          | b3
133  14  P 1 1 21/A   | -P 2ac           | c1
134  14  P 1 1 21/N   | -P 2n            | c2
135  14  P 1 1 21/B   | -P 2bc           | c3
136  14  P 21/B 1 1   | -P 2xab          | a1
137  14  P 21/N 1 1   | -P 2xn           | a2
138  14  P 21/C 1 1   | -P 2xac          | a3
139  15  C 1 2/C 1    | -C 2yc           | b1
140  15  C 2/C        | -C 2yc           | b1
141  15  A 1 2/N 1    | -A 2yac          | b2
142  15  A 2/N        | -A 2yac          | b2
143  15  I 1 2/A 1    | -I 2ya           | b3
144  15  I 2/A        | -I 2ya           | b3
145  15  A 1 2/A 1    | -A 2ya           | -b1
146  15  A 2/A        | -A 2ya           | -b1
147  15  C 1 2/N 1    | -C 2ybc          | -b2
148  15  C 2/N        | -C 2ybc          | -b2
149  15  I 1 2/C 1    | -I 2yc           | -b3
150  15  I 2/C        | -I 2yc           | -b3
151  15  A 1 1 2/A    | -A 2a            | c1
152  15  B 1 1 2/N    | -B 2bc           | c2
153  15  I 1 1 2/B    | -I 2b            | c3
154  15  B 1 1 2/B    | -B 2b            | -c1
155  15  A 1 1 2/N    | -A 2ac           | -c2
156  15  I 1 1 2/A    | -I 2a            | -c3
157  15  B 2/B 1 1    | -B 2xb           | a1
158  15  C 2/N 1 1    | -C 2xbc          | a2
159  15  I 2/C 1 1    | -I 2xc           | a3
160  15  C 2/C 1 1    | -C 2xc           | -a1
161  15  B 2/N 1 1    | -B 2xbc          | -a2
162  15  I 2/B 1 1    | -I 2xb           | -a3
163  16  P 2 2 2      | P 2 2            |
164  17  P 2 2 21     | P 2c 2           |
165  17  P 21 2 2     | P 2a 2a          | cab
166  17  P 2 21 2     | P 2 2b           | bca
167  18  P 21 21 2    | P 2 2ab          |
168  18  P 2 21 21    | P 2bc 2          | cab
169  18  P 21 2 21    | P 2ac 2ac        | bca
170  19  P 21 21 21   | P 2ac 2ab        |
171  20  C 2 2 21     | C 2c 2           |
172  20  A 21 2 2     | A 2a 2a          | cab
173  20  B 2 21 2     | B 2 2b           | bca
174  21  C 2 2 2      | C 2 2            |
175  21  A 2 2 2      | A 2 2            | cab
176  21  B 2 2 2      | B 2 2            | bca
177  22  F 2 2 2      | F 2 2            |
178  23  I 2 2 2      | I 2 2            |
179  24  I 21 21 21   | I 2b 2c          |
180  25  P M M 2      | P 2 -2           |
181  25  P 2 M M      | P -2 2           | cab
182  25  P M 2 M      | P -2 -2          | bca
183  26  P M C 21     | P 2c -2          |
184  26  P C M 21     | P 2c -2c         | ba-c
185  26  P 21 M A     | P -2a 2a         | cab
186  26  P 21 A M     | P -2 2a          | -cba
187  26  P B 21 M     | P -2 -2b         | bca
188  26  P M 21 B     | P -2b -2         | a-cb
189  27  P C C 2      | P 2 -2c          |
190  27  P 2 A A      | P -2a 2          | cab
191  27  P B 2 B      | P -2b -2b        | bca
192  28  P M A 2      | P 2 -2a          |
193  28  P B M 2      | P 2 -2b          | ba-c
194  28  P 2 M B      | P -2b 2          | cab
195  28  P 2 C M      | P -2c 2          | -cba
196  28  P C 2 M      | P -2c -2c        | bca
197  28  P M 2 A      | P -2a -2a        | a-cb
198  29  P C A 21     | P 2c -2ac        |
199  29  P B C 21     | P 2c -2b         | ba-c
200  29  P 21 A B     | P -2b 2a         | cab
201  29  P 21 C A     | P -2ac 2a        | -cba
202  29  P C 21 B     | P -2bc -2c       | bca
203  29  P B 21 A     | P -2a -2ab       | a-cb
204  30  P N C 2      | P 2 -2bc         |
205  30  P C N 2      | P 2 -2ac         | ba-c
206  30  P 2 N A      | P -2ac 2         | cab
207  30  P 2 A N      | P -2ab 2         | -cba
208  30  P B 2 N      | P -2ab -2ab      | bca
209  30  P N 2 B      | P -2bc -2bc      | a-cb
210  31  P M N 21     | P 2ac -2         |
211  31  P N M 21     | P 2bc -2bc       | ba-c
212  31  P 21 M N     | P -2ab 2ab       | cab
213  31  P 21 N M     | P -2 2ac         | -cba
214  31  P N 21 M     | P -2 -2bc        | bca
215  31  P M 21 N     | P -2ab -2        | a-cb
216  32  P B A 2      | P 2 -2ab         |
217  32  P 2 C B      | P -2bc 2         | cab
218  32  P C 2 A      | P -2ac -2ac      | bca
219  33  P N A 21     | P 2c -2n         |
220  33  P B N 21     | P 2c -2ab        | ba-c
221  33  P 21 N B     | P -2bc 2a        | cab
222  33  P 21 C N     | P -2n 2a         | -cba
223  33  P C 21 N     | P -2n -2ac       | bca
224  33  P N 21 A     | P -2ac -2n       | a-cb
225  34  P N N 2      | P 2 -2n          |
226  34  P 2 N N      | P -2n 2          | cab
227  34  P N 2 N      | P -2n -2n        | bca
228  35  C M M 2      | C 2 -2           |
229  35  A 2 M M      | A -2 2           | cab
230  35  B M 2 M      | B -2 -2          | bca
231  36  C M C 21     | C 2c -2          |
232  36  C C M 21     | C 2c -2c         | ba-c
233  36  A 21 M A     | A -2a 2a         | cab
234  36  A 21 A M     | A -2 2a          | -cba
235  36  B B 21 M     | B -2 -2b         | bca
236  36  B M 21 B     | B -2b -2         | a-cb
237  37  C C C 2      | C 2 -2c          |
238  37  A 2 A A      | A -2a 2          | cab
239  37  B B 2 B      | B -2b -2b        | bca
240  38  A M M 2      | A 2 -2           |
241  38  B M M 2      | B 2 -2           | ba-c
242  38  B 2 M M      | B -2 2           | cab
243  38  C 2 M M      | C -2 2           | -cba
244  38  C M 2 M      | C -2 -2          | bca
245  38  A M 2 M      | A -2 -2          | a-cb
246  39  A B M 2      | A 2 -2c          |
247  39  B M A 2      | B 2 -2c          | ba-c
248  39  B 2 C M      | B -2c 2          | cab
249  39  C 2 M B      | C -2b 2          | -cba
250  39  C M 2 A      | C -2b -2b        | bca
251  39  A C 2 M      | A -2c -2c        | a-cb
252  40  A M A 2      | A 2 -2a          |
253  40  B B M 2      | B 2 -2b          | ba-c
254  40  B 2 M B      | B -2b 2          | cab
255  40  C 2 C M      | C -2c 2          | -cba
256  40  C C 2 M      | C -2c -2c        | bca
257  40  A M 2 A      | A -2a -2a        | a-cb
258  41  A B A 2      | A 2 -2ac         |
259  41  B B A 2      | B 2 -2bc         | ba-c
260  41  B 2 C B      | B -2bc 2         | cab
261  41  C 2 C B      | C -2bc 2         | -cba
262  41  C C 2 A      | C -2bc -2bc      | bca
263  41  A C 2 A      | A -2ac -2ac      | a-cb
264  42  F M M 2      | F 2 -2           |
265  42  F 2 M M      | F -2 2           | cab
266  42  F M 2 M      | F -2 -2          | bca
267  43  F D D 2      | F 2 -2d          |
268  43  F 2 D D      | F -2d 2          | cab
269  43  F D 2 D      | F -2d -2d        | bca
270  44  I M M 2      | I 2 -2           |
271  44  I 2 M M      | I -2 2           | cab
272  44  I M 2 M      | I -2 -2          | bca
273  45  I B A 2      | I 2 -2c          |
274  45  I 2 C B      | I -2a 2          | cab
275  45  I C 2 A      | I -2b -2b        | bca
276  46  I M A 2      | I 2 -2a          |
277  46  I B M 2      | I 2 -2b          | ba-c
278  46  I 2 M B      | I -2b 2          | cab
279  46  I 2 C M      | I -2c 2          | -cba
280  46  I C 2 M      | I -2c -2c        | bca
281  46  I M 2 A      | I -2a -2a        | a-cb
282  47  P M M M      | -P 2 2           |
283  48  P N N N:1    | P 2 2 -1n        | 1
284  48  P N N N      | -P 2ab 2bc       | 2
285  49  P C C M      | -P 2 2c          |
286  49  P M A A      | -P 2a 2          | cab
287  49  P B M B      | -P 2b 2b         | bca
288  50  P B A N:1    | P 2 2 -1ab       | 1
289  50  P B A N      | -P 2ab 2b        | 2
290  50  P N C B:1    | P 2 2 -1bc       | 1cab
291  50  P N C B      | -P 2b 2bc        | 2cab
292  50  P C N A:1    | P 2 2 -1ac       | 1bca
293  50  P C N A      | -P 2a 2c         | 2bca
294  51  P M M A      | -P 2a 2a         |
295  51  P M M B      | -P 2b 2          | ba-c
296  51  P B M M      | -P 2 2b          | cab
297  51  P C M M      | -P 2c 2c         | -cba
298  51  P M C M      | -P 2c 2          | bca
299  51  P M A M      | -P 2 2a          | a-cb
300  52  P N N A      | -P 2a 2bc        |
301  52  P N N B      | -P 2b 2n         | ba-c
302  52  P B N N      | -P 2n 2b         | cab
303  52  P C N N      | -P 2ab 2c        | -cba
304  52  P N C N      | -P 2ab 2n        | bca
305  52  P N A N      | -P 2n 2bc        | a-cb
306  53  P M N A      | -P 2ac 2         |
307  53  P N M B      | -P 2bc 2bc       | ba-c
308  53  P B M N      | -P 2ab 2ab       | cab
309  53  P C N M      | -P 2 2ac         | -cba
310  53  P N C M      | -P 2 2bc         | bca
311  53  P M A N      | -P 2ab 2         | a-cb
312  54  P C C A      | -P 2a 2ac        |
313  54  P C C B      | -P 2b 2c         | ba-c
314  54  P B A A      | -P 2a 2b         | cab
315  54  P C A A      | -P 2ac 2c        | -cba
316  54  P B C B      | -P 2bc 2b        | bca
317  54  P B A B      | -P 2b 2ab        | a-cb
318  55  P B A M      | -P 2 2ab         |
319  55  P M C B      | -P 2bc 2         | cab
320  55  P C M A      | -P 2ac 2ac       | bca
321  56  P C C N      | -P 2ab 2ac       |
322  56  P N A A      | -P 2ac 2bc       | cab
323  56  P B N B      | -P 2bc 2ab       | bca
324  57  P B C M      | -P 2c 2b         |
325  57  P C A M      | -P 2c 2ac        | ba-c
326  57  P M C A      | -P 2ac 2a        | cab
327  57  P M A B      | -P 2b 2a         | -cba
328  57  P B M A      | -P 2a 2ab        | bca
329  57  P C M B      | -P 2bc 2c        | a-cb
330  58  P N N M      | -P 2 2n          |
331  58  P M N N      | -P 2n 2          | cab
332  58  P N M N      | -P 2n 2n         | bca
333  59  P M M N:1    | P 2 2ab -1ab     | 1
334  59  P M M N      | -P 2ab 2a        | 2
335  59  P N M M:1    | P 2bc 2 -1bc     | 1cab
336  59  P N M M      | -P 2c 2bc        | 2cab
337  59  P M N M:1    | P 2ac 2ac -1ac   | 1bca
338  59  P M N M      | -P 2c 2a         | 2bca
339  60  P B C N      | -P 2n 2ab        |
340  60  P C A N      | -P 2n 2c         | ba-c
341  60  P N C A      | -P 2a 2n         | cab
342  60  P N A B      | -P 2bc 2n        | -cba
343  60  P B N A      | -P 2ac 2b        | bca
344  60  P C N B      | -P 2b 2ac        | a-cb
345  61  P B C A      | -P 2ac 2ab       |
346  61  P C A B      | -P 2bc 2ac       | ba-c
347  62  P N M A      | -P 2ac 2n        |
348  62  P M N B      | -P 2bc 2a        | ba-c
349  62  P M N B:1    | P 2ac 2ab -1ab   |
350  62  P B N M      | -P 2c 2ab        | cab
351  62  P B N M:1    | P 2c 2n -1c      |
352  62  P C M N      | -P 2n 2ac        | -cba
353  62  P M C N      | -P 2n 2a         | bca
354  62  P M C N:1    | P 2bc 2a -1a     |
355  62  P N A M      | -P 2c 2n         | a-cb
356  63  C M C M      | -C 2c 2          |
357  63  C C M M      | -C 2c 2c         | ba-c
358  63  A M M A      | -A 2a 2a         | cab
359  63  A M A M      | -A 2 2a          | -cba
360  63  B B M M      | -B 2 2b          | bca
361  63  B M M B      | -B 2b 2          | a-cb
362  63  B M M B:1    | B 2ab 2c -1ac    |
363  64  C M C A      | -C 2bc 2         |
364  64  C C M B      | -C 2bc 2bc       | ba-c
365  64  C C M B:1    | C 2bc 2n -1ab    |
366  64  A B M A      | -A 2ac 2ac       | cab
367  64  A C A M      | -A 2 2ac         | -cba
368  64  B B C M      | -B 2 2bc         | bca
369  64  B M A B      | -B 2bc 2         | a-cb
370  65  C M M M      | -C 2 2           |
371  65  A M M M      | -A 2 2           | cab
372  65  B M M M      | -B 2 2           | bca
373  66  C C C M      | -C 2 2c          |
374  66  A M A A      | -A 2a 2          | cab
375  66  B A M B      | -B 2b 2b         | bca
376  67  C M M A      | -C 2b 2          |
377  67  C M M B      | -C 2b 2b         | ba-c
378  67  A B M M      | -A 2c 2c         | cab
379  67  A C M M      | -A 2 2c          | -cba
380  67  B M C M      | -B 2 2c          | bca
381  67  B M A M      | -B 2c 2          | a-cb
382  68  C C C A:1    | C 2 2 -1bc       | 1
383  68  C C C A      | -C 2b 2bc        | 2
384  68  C C C B:1    | C 2 2 -1bc       | 1ba-c
385  68  C C C B      | -C 2b 2c         | 2ba-c
386  68  A B A A:1    | A 2 2 -1ac       | 1cab
387  68  A B A A      | -A 2a 2c         | 2cab
388  68  A C A A:1    | A 2 2 -1ac       | 1-cba
389  68  A C A A      | -A 2ac 2c        | 2-cba
390  68  B B C B:1    | B 2 2 -1bc       | 1bca
391  68  B B C B      | -B 2bc 2b        | 2bca
392  68  B B A B:1    | B 2 2 -1bc       | 1a-cb
393  68  B B A B      | -B 2b 2bc        | 2a-cb
394  69  F M M M      | -F 2 2           |
395  70  F D D D:1    | F 2 2 -1d        | 1
396  70  F D D D      | -F 2uv 2vw       | 2
397  71  I M M M      | -I 2 2           |
398  72  I B A M      | -I 2 2c          |
399  72  I M C B      | -I 2a 2          | cab
400  72  I C M A:1    | I 2 2 -1b        |
401  72  I C M A      | -I 2b 2b         | bca
402  73  I B C A      | -I 2b 2c         |
403  73  I C A B      | -I 2a 2b         | ba-c
404  74  I M M A      | -I 2b 2          |
405  74  I M M B      | -I 2a 2a         | ba-c
406  74  I B M M      | -I 2c 2c         | cab
407  74  I C M M      | -I 2 2b          | -cba
408  74  I M C M      | -I 2 2a          | bca
409  74  I M A M      | -I 2c 2          | a-cb
410  75  P 4          | P 4              |
411  76  P 41         | P 4w             |
412  77  P 42         | P 4c             |
413  78  P 43         | P 4cw            |
414  79  I 4          | I 4              |
415  80  I 41         | I 4bw            |
416  81  P -4         | P -4             |
417  82  I -4         | I -4             |
418  83  P 4/M        | -P 4             |
419  84  P 42/M       | -P 4c            |
420  85  P 4/N:1      | P 4ab -1ab       | 1
421  85  P 4/N        | -P 4a            | 2
422  86  P 42/N:1     | P 4n -1n         | 1
423  86  P 42/N       | -P 4bc           | 2
424  87  I 4/M        | -I 4             |
425  88  I 41/A:1     | I 4bw -1bw       | 1
426  88  I 41/A       | -I 4ad           | 2
427  89  P 4 2 2      | P 4 2            |
428  90  P 4 21 2     | P 4ab 2ab        |
429  90  C 4 2 21     | C 4b 2           |
430  91  P 41 2 2     | P 4w 2c          |
431  92  P 41 21 2    | P 4abw 2nw       |
432  93  P 42 2 2     | P 4c 2           |
433  94  P 42 21 2    | P 4n 2n          |
434  95  P 43 2 2     | P 4cw 2c         |
435  96  P 43 21 2    | P 4nw 2abw       |
436  97  I 4 2 2      | I 4 2            |
437  98  I 41 2 2     | I 4bw 2bw        |
438  99  P 4 M M      | P 4 -2           |
439 100  P 4 B M      | P 4 -2ab         |
440 101  P 42 C M     | P 4c -2c         |
441 102  P 42 N M     | P 4n -2n         |
442 103  P 4 C C      | P 4 -2c          |
443 104  P 4 N C      | P 4 -2n          |
444 105  P 42 M C     | P 4c -2          |
445 106  P 42 B C     | P 4c -2ab        |
446 107  I 4 M M      | I 4 -2           |
447 108  I 4 C M      | I 4 -2c          |
448 109  I 41 M D     | I 4bw -2         |
449 110  I 41 C D     | I 4bw -2c        |
450 111  P -4 2 M     | P -4 2           |
451 112  P -4 2 C     | P -4 2c          |
452 113  P -4 21 M    | P -4 2ab         |
453 114  P -4 21 C    | P -4 2n          |
454 115  P -4 M 2     | P -4 -2          |
455 116  P -4 C 2     | P -4 -2c         |
456 117  P -4 B 2     | P -4 -2ab        |
457 117  C -4 B 2     | C -4 2b          |
458 118  P -4 N 2     | P -4 -2n         |
459 119  I -4 M 2     | I -4 -2          |
460 120  I -4 C 2     | I -4 -2c         |
461 121  I -4 2 M     | I -4 2           |
462 122  I -4 2 D     | I -4 2bw         |
463 122  F -4 D 2     | F -4 -2cd        |
464 123  P 4/M M M    | -P 4 2           |
465 124  P 4/M C C    | -P 4 2c          |
466 125  P 4/N B M:1  | P 4 2 -1ab       | 1
467 125  P 4/N B M    | -P 4a 2b         | 2
468 126  P 4/N N C:1  | P 4 2 -1n        | 1
469 126  P 4/N N C    | -P 4a 2bc        | 2
470 127  P 4/M B M    | -P 4 2ab         |
471 128  P 4/M N C    | -P 4 2n          |
472 129  P 4/N M M:1  | P 4ab 2ab -1ab   | 1
473 129  P 4/N M M    | -P 4a 2a         | 2
474 130  P 4/N C C:1  | P 4ab 2n -1ab    | 1
475 130  P 4/N C C    | -P 4a 2ac        | 2
476 131  P 42/M M C   | -P 4c 2          |
477 132  P 42/M C M   | -P 4c 2c         |
478 133  P 42/N B C:1 | P 4n 2c -1n      | 1
479 133  P 42/N B C   | -P 4ac 2b        | 2
480 134  P 42/N N M:1 | P 4n 2 -1n       | 1
481 134  P 42/N N M   | -P 4ac 2bc       | 2
482 135  P 42/M B C   | -P 4c 2ab        |
483 136  P 42/M N M   | -P 4n 2n         |
484 137  P 42/N M C:1 | P 4n 2n -1n      | 1
485 137  P 42/N M C   | -P 4ac 2a        | 2
486 138  P 42/N C M:1 | P 4n 2ab -1n     | 1
487 138  P 42/N C M   | -P 4ac 2ac       | 2
488 139  I 4/M M M    | -I 4 2           |
489 139  F 4/M M M    | -F 4 2           |
490 140  I 4/M C M    | -I 4 2c          |
491 141  I 41/A M D:1 | I 4bw 2bw -1bw   | 1
492 141  I 41/A M D   | -I 4bd 2         | 2
493 142  I 41/A C D:1 | I 4bw 2aw -1bw   | 1
494 142  I 41/A C D   | -I 4bd 2c        | 2
495 143  P 3          | P 3              |
496 144  P 31         | P 31             |
497 145  P 32         | P 32             |
498 146  R 3          | R 3              | H
499 146  R 3:R        | P 3*             | R
500 147  P -3         | -P 3             |
501 148  R -3         | -R 3             | H
502 148  R -3:R       | -P 3*            | R
503 149  P 3 1 2      | P 3 2            |
504 150  P 3 2 1      | P 3 2"           |
505 151  P 31 1 2     | P 31 2c (0 0 1)  |
506 152  P 31 2 1     | P 31 2"          |
507 153  P 32 1 2     | P 32 2c (0 0 -1) |
508 154  P 32 2 1     | P 32 2"          |
509 155  R 3 2        | R 3 2"           | H
510 155  R 3 2:R      | P 3* 2           | R
511 156  P 3 M 1      | P 3 -2"          |
512 157  P 3 1 M      | P 3 -2           |
513 158  P 3 C 1      | P 3 -2"c         |
514 159  P 3 1 C      | P 3 -2c          |
515 160  R 3 M        | R 3 -2"          | H
516 160  R 3 M:R      | P 3* -2          | R
517 161  R 3 C        | R 3 -2"c         | H
518 161  R 3 C:R      | P 3* -2n         | R
519 162  P -3 1 M     | -P 3 2           |
520 163  P -3 1 C     | -P 3 2c          |
521 164  P -3 M 1     | -P 3 2"          |
522 165  P -3 C 1     | -P 3 2"c         |
523 166  R -3 M       | -R 3 2"          | H
524 166  R -3 M:R     | -P 3* 2          | R
525 167  R -3 C       | -R 3 2"c         | H
526 167  R -3 C:R     | -P 3* 2n         | R
527 168  P 6          | P 6              |
528 169  P 61         | P 61             |
529 170  P 65         | P 65             |
530 171  P 62         | P 62             |
531 172  P 64         | P 64             |
532 173  P 63         | P 6c             |
533 174  P -6         | P -6             |
534 175  P 6/M        | -P 6             |
535 176  P 63/M       | -P 6c            |
536 177  P 6 2 2      | P 6 2            |
537 178  P 61 2 2     | P 61 2 (0 0 -1)  |
538 179  P 65 2 2     | P 65 2 (0 0 1)   |
539 180  P 62 2 2     | P 62 2c (0 0 1)  |
540 181  P 64 2 2     | P 64 2c (0 0 -1) |
541 182  P 63 2 2     | P 6c 2c          |
542 183  P 6 M M      | P 6 -2           |
543 184  P 6 C C      | P 6 -2c          |
544 185  P 63 C M     | P 6c -2          |
545 186  P 63 M C     | P 6c -2c         |
546 187  P -6 M 2     | P -6 2           |
547 188  P -6 C 2     | P -6c 2          |
548 189  P -6 2 M     | P -6 -2          |
549 190  P -6 2 C     | P -6c -2c        |
550 191  P 6/M M M    | -P 6 2           |
551 192  P 6/M C C    | -P 6 2c          |
552 193  P 63/M C M   | -P 6c 2          |
553 194  P 63/M M C   | -P 6c 2c         |
554 195  P 2 3        | P 2 2 3          |
555 196  F 2 3        | F 2 2 3          |
556 197  I 2 3        | I 2 2 3          |
557 198  P 21 3       | P 2ac 2ab 3      |
558 199  I 21 3       | I 2b 2c 3        |
559 200  P M -3       | -P 2 2 3         |
560 200  P M 3        | -P 2 2 3         |
561 201  P N -3:1     | P 2 2 3 -1n      | 1
562 201  P N -3       | -P 2ab 2bc 3     | 2
563 201  P N 3        | -P 2ab 2bc 3     | 2
564 202  F M -3       | -F 2 2 3         |
565 202  F M 3        | -F 2 2 3         |
566 203  F D -3:1     | F 2 2 3 -1d      | 1
567 203  F D -3       | -F 2uv 2vw 3     | 2
568 203  F D 3        | -F 2uv 2vw 3     | 2
569 204  I M -3       | -I 2 2 3         |
570 204  I M 3        | -I 2 2 3         |
571 205  P A -3       | -P 2ac 2ab 3     |
572 205  P A 3        | -P 2ac 2ab 3     |
573 206  I A -3       | -I 2b 2c 3       |
574 206  I A 3        | -I 2b 2c 3       |
575 207  P 4 3 2      | P 4 2 3          |
576 208  P 42 3 2     | P 4n 2 3         |
577 209  F 4 3 2      | F 4 2 3          |
578 210  F 41 3 2     | F 4d 2 3         |
579 211  I 4 3 2      | I 4 2 3          |
580 212  P 43 3 2     | P 4acd 2ab 3     |
581 213  P 41 3 2     | P 4bd 2ab 3      |
582 214  I 41 3 2     | I 4bd 2c 3       |
583 215  P -4 3 M     | P -4 2 3         |
584 216  F -4 3 M     | F -4 2 3         |
585 217  I -4 3 M     | I -4 2 3         |
586 218  P -4 3 N     | P -4n 2 3        |
587 219  F -4 3 C     | F -4c 2 3        |
588 220  I -4 3 D     | I -4bd 2c 3      |
589 221  P M -3 M     | -P 4 2 3         |
590 221  P M 3 M      | -P 4 2 3         |
591 222  P N -3 N:1   | P 4 2 3 -1n      | 1
592 222  P N -3 N     | -P 4a 2bc 3      | 2
593 222  P N 3 N      | -P 4a 2bc 3      | 2
594 223  P M -3 N     | -P 4n 2 3        |
595 223  P M 3 N      | -P 4n 2 3        |
596 224  P N -3 M:1   | P 4n 2 3 -1n     | 1
597 224  P N -3 M     | -P 4bc 2bc 3     | 2
598 224  P N 3 M      | -P 4bc 2bc 3     | 2
599 225  F M -3 M     | -F 4 2 3         |
600 225  F M 3 M      | -F 4 2 3         |
601 226  F M -3 C     | -F 4c 2 3        |
602 226  F M 3 C      | -F 4c 2 3        |
603 227  F D -3 M:1   | F 4d 2 3 -1d     | 1
604 227  F D -3 M     | -F 4vw 2vw 3     | 2
605 227  F D 3 M      | -F 4vw 2vw 3     | 2
606 228  F D -3 C:1   | F 4d 2 3 -1cd    | 1
607 228  F D -3 C     | -F 4cvw 2vw 3    | 2
608 228  F D 3 C      | -F 4cvw 2vw 3    | 2
609 229  I M -3 M     | -I 4 2 3         |
610 229  I M 3 M      | -I 4 2 3         |
611 230  I A -3 D     | -I 4bd 2c 3      |
612 230  I A 3 D      | -I 4bd 2c 3      |
"""

LISTED_ASU = """
  1    0   0   0  24  24  24
  8    0   0   0  12  24  24
125    0   0   0  24   6  24
284    0  -6   0   6   6  24
421   -6  -6   0   6   6  12
498    0   0   0  16  16   8
499    0   0   0  24  24  24
526    6   6   6  30  30  18
557    0   0 -12  12  12  12
582   -9  -3  -3   3   3   9
599    0   0   0  12   6   6
604   -3  -3  -6   9   0   0
611   -3  -3   0   3   3   6
"""

GENERATORS = """
  1  P 1        | x,y,z
  2  P -1       | -x,-y,-z
  3  P 2        | -x,y,-z
  4  P 21       | -x,y+1/2,-z
  5  C 2        | x+1/2,y+1/2,z; -x,y,-z
  6  P m        | x,-y,z
  7  P c        | x,-y,z+1/2
  8  C m        | x+1/2,y+1/2,z; x,-y,z
  9  C c        | x+1/2,y+1/2,z; x,-y,z+1/2
 10  P 2/m      | -x,y,-z; -x,-y,-z
 11  P 21/m     | -x,y+1/2,-z; -x,-y,-z
 12  C 2/m      | x+1/2,y+1/2,z; -x,y,-z; -x,-y,-z
 13  P 2/c      | -x,y,-z+1/2; -x,-y,-z
 14  P 21/c     | -x,y+1/2,-z+1/2; -x,-y,-z
 15  C 2/c      | x+1/2,y+1/2,z; -x,y,-z+1/2; -x,-y,-z
 16  P 2 2 2    | -x,-y,z; -x,y,-z
 17  P 2 2 21   | -x,-y,z+1/2; -x,y,-z+1/2
 18  P 21 21 2  | -x,-y,z; -x+1/2,y+1/2,-z
 19  P 21 21 21 | -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2
 20  C 2 2 21   | x+1/2,y+1/2,z; -x,-y,z+1/2; -x,y,-z+1/2
 21  C 2 2 2    | x+1/2,y+1/2,z; -x,-y,z; -x,y,-z
 22  F 2 2 2    | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z
 23  I 2 2 2    | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z
 24  I 21 21 21 | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2
 25  P m m 2    | -x,-y,z; x,-y,z
 26  P m c 21   | -x,-y,z+1/2; x,-y,z+1/2
 27  P c c 2    | -x,-y,z; x,-y,z+1/2
 28  P m a 2    | -x,-y,z; x+1/2,-y,z
 29  P c a 21   | -x,-y,z+1/2; x+1/2,-y,z
 30  P n c 2    | -x,-y,z; x,-y+1/2,z+1/2
 31  P m n 21   | -x+1/2,-y,z+1/2; x+1/2,-y,z+1/2
 32  P b a 2    | -x,-y,z; x+1/2,-y+1/2,z
 33  P n a 21   | -x,-y,z+1/2; x+1/2,-y+1/2,z
 34  P n n 2    | -x,-y,z; x+1/2,-y+1/2,z+1/2
 35  C m m 2    | x+1/2,y+1/2,z; -x,-y,z; x,-y,z
 36  C m c 21   | x+1/2,y+1/2,z; -x,-y,z+1/2; x,-y,z+1/2
 37  C c c 2    | x+1/2,y+1/2,z; -x,-y,z; x,-y,z+1/2
 38  A m m 2    | x,y+1/2,z+1/2; -x,-y,z; x,-y,z
 39  A b m 2    | x,y+1/2,z+1/2; -x,-y,z; x,-y+1/2,z
 40  A m a 2    | x,y+1/2,z+1/2; -x,-y,z; x+1/2,-y,z
 41  A b a 2    | x,y+1/2,z+1/2; -x,-y,z; x+1/2,-y+1/2,z
 42  F m m 2    | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; x,-y,z
 43  F d d 2    | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; x+1/4,-y+1/4,z+1/4
 44  I m m 2    | x+1/2,y+1/2,z+1/2; -x,-y,z; x,-y,z
 45  I b a 2    | x+1/2,y+1/2,z+1/2; -x,-y,z; x+1/2,-y+1/2,z
 46  I m a 2    | x+1/2,y+1/2,z+1/2; -x,-y,z; x+1/2,-y,z
 47  P m m m    | -x,-y,z; -x,y,-z; -x,-y,-z
 48  P n n n    | -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; -x,-y,-z
 49  P c c m    | -x,-y,z; -x,y,-z+1/2; -x,-y,-z
 50  P b a n    | -x+1/2,-y+1/2,z; -x+1/2,y,-z; -x,-y,-z
 51  P m m a    | -x+1/2,-y,z; -x,y,-z; -x,-y,-z
 52  P n n a    | -x+1/2,-y,z; -x+1/2,y+1/2,-z+1/2; -x,-y,-z
 53  P m n a    | -x+1/2,-y,z+1/2; -x+1/2,y,-z+1/2; -x,-y,-z
 54  P c c a    | -x+1/2,-y,z; -x,y,-z+1/2; -x,-y,-z
 55  P b a m    | -x,-y,z; -x+1/2,y+1/2,-z; -x,-y,-z
 56  P c c n    | -x+1/2,-y+1/2,z; -x,y+1/2,-z+1/2; -x,-y,-z
 57  P b c m    | -x,-y,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z
 58  P n n m    | -x,-y,z; -x+1/2,y+1/2,-z+1/2; -x,-y,-z
 59  P m m n    | -x+1/2,-y+1/2,z; -x,y+1/2,-z; -x,-y,-z
 60  P b c n    | -x+1/2,-y+1/2,z+1/2; -x,y,-z+1/2; -x,-y,-z
 61  P b c a    | -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z
 62  P n m a    | -x+1/2,-y,z+1/2; -x,y+1/2,-z; -x,-y,-z
 63  C m c m    | x+1/2,y+1/2,z; -x,-y,z+1/2; -x,y,-z+1/2; -x,-y,-z
 64  C m c a    | x+1/2,y+1/2,z; -x,-y+1/2,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z
 65  C m m m    | x+1/2,y+1/2,z; -x,-y,z; -x,y,-z; -x,-y,-z
 66  C c c m    | x+1/2,y+1/2,z; -x,-y,z; -x,y,-z+1/2; -x,-y,-z
 67  C m m a    | x+1/2,y+1/2,z; -x,-y+1/2,z; -x,y+1/2,-z; -x,-y,-z
 68  C c c a    | x+1/2,y+1/2,z; -x+1/2,-y,z; -x,y,-z+1/2; -x,-y,-z
 69  F m m m    | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; -x,-y,-z
 70  F d d d    | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x+3/4,-y+3/4,z; -x+3/4,y,-z+3/4; -x,-y,-z
 71  I m m m    | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z; -x,-y,-z
 72  I b a m    | x+1/2,y+1/2,z+1/2; -x,-y,z; -x+1/2,y+1/2,-z; -x,-y,-z
 73  I b c a    | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z
 74  I m m a    | x+1/2,y+1/2,z+1/2; -x,-y+1/2,z; -x,y+1/2,-z; -x,-y,-z
 75  P 4        | -x,-y,z; -y,x,z
 76  P 41       | -x,-y,z+1/2; -y,x,z+1/4
 77  P 42       | -x,-y,z; -y,x,z+1/2
 78  P 43       | -x,-y,z+1/2; -y,x,z+3/4
 79  I 4        | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z
 80  I 41       | x+1/2,y+1/2,z+1/2; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4
 81  P -4       | -x,-y,z; y,-x,-z
 82  I -4       | x+1/2,y+1/2,z+1/2; -x,-y,z; y,-x,-z
 83  P 4/m      | -x,-y,z; -y,x,z; -x,-y,-z
 84  P 42/m     | -x,-y,z; -y,x,z+1/2; -x,-y,-z
 85  P 4/n      | -x+1/2,-y+1/2,z; -y+1/2,x,z; -x,-y,-z
 86  P 42/n     | -x+1/2,-y+1/2,z; -y,x+1/2,z+1/2; -x,-y,-z
 87  I 4/m      | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z; -x,-y,-z
 88  I 41/a     | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -y+3/4,x+1/4,z+1/4; -x,-y,-z
 89  P 4 2 2    | -x,-y,z; -y,x,z; -x,y,-z
 90  P 4 21 2   | -x,-y,z; -y+1/2,x+1/2,z; -x+1/2,y+1/2,-z
 91  P 41 2 2   | -x,-y,z+1/2; -y,x,z+1/4; -x,y,-z
 92  P 41 21 2  | -x,-y,z+1/2; -y+1/2,x+1/2,z+1/4; -x+1/2,y+1/2,-z+1/4
 93  P 42 2 2   | -x,-y,z; -y,x,z+1/2; -x,y,-z
 94  P 42 21 2  | -x,-y,z; -y+1/2,x+1/2,z+1/2; -x+1/2,y+1/2,-z+1/2
 95  P 43 2 2   | -x,-y,z+1/2; -y,x,z+3/4; -x,y,-z
 96  P 43 21 2  | -x,-y,z+1/2; -y+1/2,x+1/2,z+3/4; -x+1/2,y+1/2,-z+3/4
 97  I 4 2 2    | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z; -x,y,-z
 98  I 41 2 2   | x+1/2,y+1/2,z+1/2; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4; -x+1/2,y,-z+3/4
 99  P 4 m m    | -x,-y,z; -y,x,z; x,-y,z
100  P 4 b m    | -x,-y,z; -y,x,z; x+1/2,-y+1/2,z
101  P 42 c m   | -x,-y,z; -y,x,z+1/2; x,-y,z+1/2
102  P 42 n m   | -x,-y,z; -y+1/2,x+1/2,z+1/2; x+1/2,-y+1/2,z+1/2
103  P 4 c c    | -x,-y,z; -y,x,z; x,-y,z+1/2
104  P 4 n c    | -x,-y,z; -y,x,z; x+1/2,-y+1/2,z+1/2
105  P 42 m c   | -x,-y,z; -y,x,z+1/2; x,-y,z
106  P 42 b c   | -x,-y,z; -y,x,z+1/2; x+1/2,-y+1/2,z
107  I 4 m m    | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z; x,-y,z
108  I 4 c m    | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z; x,-y,z+1/2
109  I 41 m d   | x+1/2,y+1/2,z+1/2; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4; x,-y,z
110  I 41 c d   | x+1/2,y+1/2,z+1/2; -x+1/2,-y+1/2,z+1/2; -y,x+1/2,z+1/4; x,-y,z+1/2
111  P -4 2 m   | -x,-y,z; y,-x,-z; -x,y,-z
112  P -4 2 c   | -x,-y,z; y,-x,-z; -x,y,-z+1/2
113  P -4 21 m  | -x,-y,z; y,-x,-z; -x+1/2,y+1/2,-z
114  P -4 21 c  | -x,-y,z; y,-x,-z; -x+1/2,y+1/2,-z+1/2
115  P -4 m 2   | -x,-y,z; y,-x,-z; x,-y,z
116  P -4 c 2   | -x,-y,z; y,-x,-z; x,-y,z+1/2
117  P -4 b 2   | -x,-y,z; y,-x,-z; x+1/2,-y+1/2,z
118  P -4 n 2   | -x,-y,z; y,-x,-z; x+1/2,-y+1/2,z+1/2
119  I -4 m 2   | x+1/2,y+1/2,z+1/2; -x,-y,z; y,-x,-z; x,-y,z
120  I -4 c 2   | x+1/2,y+1/2,z+1/2; -x,-y,z; y,-x,-z; x,-y,z+1/2
121  I -4 2 m   | x+1/2,y+1/2,z+1/2; -x,-y,z; y,-x,-z; -x,y,-z
122  I -4 2 d   | x+1/2,y+1/2,z+1/2; -x,-y,z; y,-x,-z; -x+1/2,y,-z+3/4
123  P 4/m m m  | -x,-y,z; -y,x,z; -x,y,-z; -x,-y,-z
124  P 4/m c c  | -x,-y,z; -y,x,z; -x,y,-z+1/2; -x,-y,-z
125  P 4/n b m  | -x+1/2,-y+1/2,z; -y+1/2,x,z; -x+1/2,y,-z; -x,-y,-z
126  P 4/n n c  | -x+1/2,-y+1/2,z; -y+1/2,x,z; -x+1/2,y,-z+1/2; -x,-y,-z
127  P 4/m b m  | -x,-y,z; -y,x,z; -x+1/2,y+1/2,-z; -x,-y,-z
128  P 4/m n c  | -x,-y,z; -y,x,z; -x+1/2,y+1/2,-z+1/2; -x,-y,-z
129  P 4/n m m  | -x+1/2,-y+1/2,z; -y+1/2,x,z; -x,y+1/2,-z; -x,-y,-z
130  P 4/n c c  | -x+1/2,-y+1/2,z; -y+1/2,x,z; -x,y+1/2,-z+1/2; -x,-y,-z
131  P 42/m m c | -x,-y,z; -y,x,z+1/2; -x,y,-z; -x,-y,-z
132  P 42/m c m | -x,-y,z; -y,x,z+1/2; -x,y,-z+1/2; -x,-y,-z
133  P 42/n b c | -x+1/2,-y+1/2,z; -y+1/2,x,z+1/2; -x+1/2,y,-z; -x,-y,-z
134  P 42/n n m | -x+1/2,-y+1/2,z; -y+1/2,x,z+1/2; -x+1/2,y,-z+1/2; -x,-y,-z
135  P 42/m b c | -x,-y,z; -y,x,z+1/2; -x+1/2,y+1/2,-z; -x,-y,-z
136  P 42/m n m | -x,-y,z; -y+1/2,x+1/2,z+1/2; -x+1/2,y+1/2,-z+1/2; -x,-y,-z
137  P 42/n m c | -x+1/2,-y+1/2,z; -y+1/2,x,z+1/2; -x,y+1/2,-z; -x,-y,-z
138  P 42/n c m | -x+1/2,-y+1/2,z; -y+1/2,x,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z
139  I 4/m m m  | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z; -x,y,-z; -x,-y,-z
140  I 4/m c m  | x+1/2,y+1/2,z+1/2; -x,-y,z; -y,x,z; -x,y,-z+1/2; -x,-y,-z
141  I 41/a m d | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -y+1/4,x+3/4,z+1/4; -x+1/2,y,-z+1/2; -x,-y,-z
142  I 41/a c d | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -y+1/4,x+3/4,z+1/4; -x+1/2,y,-z; -x,-y,-z
143  P 3        | -y,x-y,z
144  P 31       | -y,x-y,z+1/3
145  P 32       | -y,x-y,z+2/3
146  R 3        | x+1/3,y+2/3,z+2/3; -y,x-y,z
147  P -3       | -y,x-y,z; -x,-y,-z
148  R -3       | x+1/3,y+2/3,z+2/3; -y,x-y,z; -x,-y,-z
149  P 3 1 2    | -y,x-y,z; -y,-x,-z
150  P 3 2 1    | -y,x-y,z; y,x,-z
151  P 31 1 2   | -y,x-y,z+1/3; -y,-x,-z+2/3
152  P 31 2 1   | -y,x-y,z+1/3; y,x,-z
153  P 32 1 2   | -y,x-y,z+2/3; -y,-x,-z+1/3
154  P 32 2 1   | -y,x-y,z+2/3; y,x,-z
155  R 3 2      | x+1/3,y+2/3,z+2/3; -y,x-y,z; y,x,-z
156  P 3 m 1    | -y,x-y,z; -y,-x,z
157  P 3 1 m    | -y,x-y,z; y,x,z
158  P 3 c 1    | -y,x-y,z; -y,-x,z+1/2
159  P 3 1 c    | -y,x-y,z; y,x,z+1/2
160  R 3 m      | x+1/3,y+2/3,z+2/3; -y,x-y,z; -y,-x,z
161  R 3 c      | x+1/3,y+2/3,z+2/3; -y,x-y,z; -y,-x,z+1/2
162  P -3 1 m   | -y,x-y,z; -y,-x,-z; -x,-y,-z
163  P -3 1 c   | -y,x-y,z; -y,-x,-z+1/2; -x,-y,-z
164  P -3 m 1   | -y,x-y,z; y,x,-z; -x,-y,-z
165  P -3 c 1   | -y,x-y,z; y,x,-z+1/2; -x,-y,-z
166  R -3 m     | x+1/3,y+2/3,z+2/3; -y,x-y,z; y,x,-z; -x,-y,-z
167  R -3 c     | x+1/3,y+2/3,z+2/3; -y,x-y,z; y,x,-z+1/2; -x,-y,-z
168  P 6        | -y,x-y,z; -x,-y,z
169  P 61       | -y,x-y,z+1/3; -x,-y,z+1/2
170  P 65       | -y,x-y,z+2/3; -x,-y,z+1/2
171  P 62       | -y,x-y,z+2/3; -x,-y,z
172  P 64       | -y,x-y,z+1/3; -x,-y,z
173  P 63       | -y,x-y,z; -x,-y,z+1/2
174  P -6       | -y,x-y,z; x,y,-z
175  P 6/m      | -y,x-y,z; -x,-y,z; -x,-y,-z
176  P 63/m     | -y,x-y,z; -x,-y,z+1/2; -x,-y,-z
177  P 6 2 2    | -y,x-y,z; -x,-y,z; y,x,-z
178  P 61 2 2   | -y,x-y,z+1/3; -x,-y,z+1/2; y,x,-z+1/3
179  P 65 2 2   | -y,x-y,z+2/3; -x,-y,z+1/2; y,x,-z+2/3
180  P 62 2 2   | -y,x-y,z+2/3; -x,-y,z; y,x,-z+2/3
181  P 64 2 2   | -y,x-y,z+1/3; -x,-y,z; y,x,-z+1/3
182  P 63 2 2   | -y,x-y,z; -x,-y,z+1/2; y,x,-z
183  P 6 m m    | -y,x-y,z; -x,-y,z; -y,-x,z
184  P 6 c c    | -y,x-y,z; -x,-y,z; -y,-x,z+1/2
185  P 63 c m   | -y,x-y,z; -x,-y,z+1/2; -y,-x,z+1/2
186  P 63 m c   | -y,x-y,z; -x,-y,z+1/2; -y,-x,z
187  P -6 m 2   | -y,x-y,z; x,y,-z; -y,-x,z
188  P -6 c 2   | -y,x-y,z; x,y,-z+1/2; -y,-x,z+1/2
189  P -6 2 m   | -y,x-y,z; x,y,-z; y,x,-z
190  P -6 2 c   | -y,x-y,z; x,y,-z+1/2; y,x,-z
191  P 6/m m m  | -y,x-y,z; -x,-y,z; y,x,-z; -x,-y,-z
192  P 6/m c c  | -y,x-y,z; -x,-y,z; y,x,-z+1/2; -x,-y,-z
193  P 63/m c m | -y,x-y,z; -x,-y,z+1/2; y,x,-z+1/2; -x,-y,-z
194  P 63/m m c | -y,x-y,z; -x,-y,z+1/2; y,x,-z; -x,-y,-z
195  P 2 3      | -x,-y,z; -x,y,-z; z,x,y
196  F 2 3      | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y
197  I 2 3      | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z; z,x,y
198  P 21 3     | -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y
199  I 21 3     | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y
200  P m -3     | -x,-y,z; -x,y,-z; z,x,y; -x,-y,-z
201  P n -3     | -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; z,x,y; -x,-y,-z
202  F m -3     | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y; -x,-y,-z
203  F d -3     | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x+1/4,-y+1/4,z; -x+1/4,y,-z+1/4; z,x,y; -x,-y,-z
204  I m -3     | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z; z,x,y; -x,-y,-z
205  P a -3     | -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; -x,-y,-z
206  I a -3     | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; -x,-y,-z
207  P 4 3 2    | -x,-y,z; -x,y,-z; z,x,y; y,x,-z
208  P 42 3 2   | -x,-y,z; -x,y,-z; z,x,y; y+1/2,x+1/2,-z+1/2
209  F 4 3 2    | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y,x,-z
210  F 41 3 2   | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y+1/2,z+1/2; -x+1/2,y+1/2,-z; z,x,y; y+3/4,x+1/4,-z+3/4
211  I 4 3 2    | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y,x,-z
212  P 43 3 2   | -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; y+1/4,x+3/4,-z+3/4
213  P 41 3 2   | -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; y+3/4,x+1/4,-z+1/4
214  I 41 3 2   | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; y+3/4,x+1/4,-z+1/4
215  P -4 3 m   | -x,-y,z; -x,y,-z; z,x,y; y,x,z
216  F -4 3 m   | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y,x,z
217  I -4 3 m   | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y,x,z
218  P -4 3 n   | -x,-y,z; -x,y,-z; z,x,y; y+1/2,x+1/2,z+1/2
219  F -4 3 c   | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y+1/2,x+1/2,z+1/2
220  I -4 3 d   | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; y+1/4,x+1/4,z+1/4
221  P m -3 m   | -x,-y,z; -x,y,-z; z,x,y; y,x,-z; -x,-y,-z
222  P n -3 n   | -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; z,x,y; y,x,-z+1/2; -x,-y,-z
223  P m -3 n   | -x,-y,z; -x,y,-z; z,x,y; y+1/2,x+1/2,-z+1/2; -x,-y,-z
224  P n -3 m   | -x+1/2,-y+1/2,z; -x+1/2,y,-z+1/2; z,x,y; y+1/2,x+1/2,-z; -x,-y,-z
225  F m -3 m   | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y,x,-z; -x,-y,-z
226  F m -3 c   | x+1/2,y+1/2,z; x+1/2,y,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y+1/2,x+1/2,-z+1/2; -x,-y,-z
227  F d -3 m   | x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;z,x,y;y+3/4,x+1/4,-z+1/2;-x,-y,-z
228  F d -3 c   | x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+1/4,-y+3/4,z+1/2;-x+3/4,y+1/2,-z+1/4;z,x,y;y+3/4,x+1/4,-z;-x,-y,-z
229  I m -3 m   | x+1/2,y+1/2,z+1/2; -x,-y,z; -x,y,-z; z,x,y; y,x,-z; -x,-y,-z
230  I a -3 d   | x+1/2,y+1/2,z+1/2; -x+1/2,-y,z+1/2; -x,y+1/2,-z+1/2; z,x,y; y+3/4,x+1/4,-z+1/4; -x,-y,-z
"""

SCHOENFLIES = """
C1_1 C1_i C1_2 C2_2 C3_2 C1_s C2_s C3_s C4_s C1_2h
C2_2h C3_2h C4_2h C5_2h C6_2h D1_2 D2_2 D3_2 D4_2 D5_2
D6_2 D7_2 D8_2 D9_2 C1_2v C2_2v C3_2v C4_2v C5_2v C6_2v
C7_2v C8_2v C9_2v C10_2v C11_2v C12_2v C13_2v C14_2v C15_2v C16_2v
C17_2v C18_2v C19_2v C20_2v C21_2v C22_2v D1_2h D2_2h D3_2h D4_2h
D5_2h D6_2h D7_2h D8_2h D9_2h D10_2h D11_2h D12_2h D13_2h D14_2h
D15_2h D16_2h D17_2h D18_2h D19_2h D20_2h D21_2h D22_2h D23_2h D24_2h
D25_2h D26_2h D27_2h D28_2h C1_4 C2_4 C3_4 C4_4 C5_4 C6_4
S1_4 S2_4 C1_4h C2_4h C3_4h C4_4h C5_4h C6_4h D1_4 D2_4
D3_4 D4_4 D5_4 D6_4 D7_4 D8_4 D9_4 D10_4 C1_4v C2_4v
C3_4v C4_4v C5_4v C6_4v C7_4v C8_4v C9_4v C10_4v C11_4v C12_4v
D1_2d D2_2d D3_2d D4_2d D5_2d D6_2d D7_2d D8_2d D9_2d D10_2d
D11_2d D12_2d D1_4h D2_4h D3_4h D4_4h D5_4h D6_4h D7_4h D8_4h
D9_4h D10_4h D11_4h D12_4h D13_4h D14_4h D15_4h D16_4h D17_4h D18_4h
D19_4h D20_4h C1_3 C2_3 C3_3 C4_3 C1_3i C2_3i D1_3 D2_3
D3_3 D4_3 D5_3 D6_3 D7_3 C1_3v C2_3v C3_3v C4_3v C5_3v
C6_3v D1_3d D2_3d D3_3d D4_3d D5_3d D6_3d C1_6 C2_6 C3_6
C4_6 C5_6 C6_6 C1_3h C1_6h C2_6h D1_6 D2_6 D3_6 D4_6
D5_6 D6_6 C1_6v C2_6v C3_6v C4_6v D1_3h D2_3h D3_3h D4_3h
D1_6h D2_6h D3_6h D4_6h T1 T2 T3 T4 T5 T1_h
T2_h T3_h T4_h T5_h T6_h T7_h O1 O2 O3 O4
O5 O6 O7 O8 T1_d T2_d T3_d T4_d T5_d T6_d
O1_h O2_h O3_h O4_h O5_h O6_h O7_h O8_h O9_h O10_h
"""

TRANSFORMS = {
    'ML': ('x,y,z', """
"z,x,y"                            | 3-15
"-z,y,x"                           | 38-41
"x-1/4,y-1/4,z-1/4"                | 48
"x-1/4,y-1/4,z"                    | 50, 59
"x,y-1/4,z-1/4"                    | 68
"x-7/8,y-7/8,z-7/8"                | 70, 203
"x-3/4,y-1/4,z"                    | 85, 129-130
"x-3/4,y-3/4,z-3/4"                | 86, 126, 201, 222, 224
"x,y-3/4,z-7/8"                    | 88
"x-3/4,y-3/4,z"                    | 125
"x-3/4,y-1/4,z-3/4"                | 133-134, 137-138
"x,y-1/4,z-7/8"                    | 141-142
"y,-x+y,z"                         | 146, 148, 155, 160-161, 166-167
"x,y,z-1/6"                        | 151, 154
"x,y,z-5/6"                        | 153
"""),
    'KO': (' x,y,z', """
"-z,x,-y"                          | 3-10, 12
"-z,x,-y+1/4"                      | 11
"-z+1/4,x,-y"                      | 13, 15
"-z+1/4,x,-y+1/4"                  | 14
" x,y,z+1/4"                       | 20, 49, 66, 74, 84, 91, 95, 128, 140, 163, 165
" y,x,z"                           | 26, 63
" x+1/4,y,z"                       | 28-29, 67
" y+1/4,x,z"                       | 30
" x+1/4,y+1/4,z"                   | 32-34
" -z,y,x"                          | 38-41
" x-1/8,y-1/8,z"                   | 43
" x-1/4,y-1/4,z-1/4"               | 48, 226
" x-1/4,y-1/4,z"                   | 50, 59
" y,z,x"                           | 51
" z+1/4,x+1/4,y"                   | 52
" x-1/4,y,z"                       | 53
" y,z+1/4,x"                       | 54
" x+1/4,y+1/4,z+1/4"               | 56
" -z,-y-1/4,-x"                    | 57
" x,y,z-1/4"                       | 58, 72, 124, 132, 192-193
" z+1/4,x,y+1/4"                   | 60
" y+1/4,x+1/4,z"                   | 62
" y,x+1/4,z"                       | 64
" x,y-1/4,z-1/4"                   | 68
" x-7/8,y-7/8,z-7/8"               | 70, 203
" x-3/4,y-1/4,z"                   | 85
" x-3/4,y-3/4,z-3/4"               | 86, 126, 201, 222, 224
" x,y-3/4,z-7/8"                   | 88
" x,y-1/2,z"                       | 90, 102
" x,y-1/2,z+1/8"                   | 92
" x,y+1/2,z+1/4"                   | 94, 136
" x,y-1/2,z-1/8"                   | 96
" x+1/2,y,z+1/4"                   | 122
" x-3/4,y-3/4,z"                   | 125
" x-3/4,y+1/4,z"                   | 129
" x-3/4,y+1/4,z+1/4"               | 130
" x-3/4,y+1/4,z-1/2"               | 133, 137
" x-3/4,y+1/4,z-3/4"               | 134, 138
" x,y-1/4,z-7/8"                   | 141
" x,y-1/4,z-9/8"                   | 142
"-2x+y,-x-y,z"                     | 146, 148, 155, 160-161, 166-167
" x,y,z+1/6"                       | 151, 154, 178
" x,y,z+1/3"                       | 152-153, 179-180
" x,y,z-1/3"                       | 181
" x+1/8,y+1/8,z+1/8"               | 227
" x+3/8,y+3/8,z+3/8"               | 228
"""),
    'BC': (' x,y,z', """
"-x,z,y"                           | 3-4, 6, 10
" z,-x+y,-x-y"                     | 5, 8-9, 12
" z,-x,-y"                         | 7
"-x,z,y+1/4"                       | 11
" z-1/4,-x,-y"                     | 13
" z-1/4,-x,-y+1/4"                 | 14
" z-1/4,-x+y,-x-y"                 | 15
"-y,x,z"                           | 16, 18, 25-27, 47, 55
"-y,x,z+1/4"                       | 17, 49, 58
"-x,-y,z"                          | 19, 31, 61
" x-y,x+y,z"                       | 20-21, 35, 37, 63, 65
" x+y+z,-x-y+z,x-y-z"              | 22, 42, 69
" x+z,-y+z,x-y"                    | 23, 44-45, 71, 122
"-y+z,-x+z,-x-y"                   | 24, 46
"-x-1/4,-y,z"                      | 28-29, 53
"-y-1/4,x,z"                       | 30
"-y-1/4,x+1/4,z"                   | 32, 34, 62
"-x-1/4,-y+1/4,z"                  | 33
"-x-y,x-y,z"                       | 36
"-y+z,-y-z,x"                      | 38-41
" x+y+z+1/2,-x-y+z-1/2,x-y-z-1/4"  | 43
"-y+1/4,x-1/4,z-1/4"               | 48
"-y+1/4,x-1/4,z"                   | 50, 59
"-y,z,-x"                          | 51
" z-1/4,x+1/4,y"                   | 52
"-y,z+1/4,-x"                      | 54
"-y-1/4,x+1/4,z+1/4"               | 56
"-z,y+1/4,x"                       | 57
" z-1/4,x,y+1/4"                   | 60
" x-y+1/4,x+y+1/4,z"               | 64, 67
" x-y,x+y,z+1/4"                   | 66
" x-y+1/4,x+y-1/4,z-1/4"           | 68
" x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8" | 70
" x+z+1/4,-y+z+1/4,x-y"            | 72
" x+z+1/2,-y+z,x-y"                | 73
" x+z+1/4,-y+z-1/4,x-y"            | 74
" y+z,x+z,x+y"                     | 79-80, 82, 87, 97, 107-110, 119-121, 139, 197, 199, 204, 206, 211, 214, 217, 220, 229-230
" x,y,z+1/4"                       | 84, 91, 95, 124, 132, 136, 176, 178-179, 182, 188, 190
" x-3/4,y-1/4,z"                   | 85
" x-3/4,y-3/4,z-3/4"               | 86, 201, 222, 224
" y+z-13/8,x+z-7/8,x+y-3/4"        | 88
" x+1/2,y,z"                       | 90, 102, 127, 135
" x+1/2,y,z+1/8"                   | 92
" x+1/2,y,z+1/4"                   | 94, 128
" x+1/2,y,z+3/8"                   | 96
" y+z+1/8,x+z+1/8,x+y"             | 98
" x-1/4,y-3/4,z"                   | 125
" x-1/4,y-3/4,z-3/4"               | 126
" x-1/4,y-1/4,z"                   | 129
" x-1/4,y-1/4,z+1/4"               | 130
" x-3/4,y-1/4,z-1/2"               | 133
" x-3/4,y-1/4,z-3/4"               | 134
" x-1/4,y-1/4,z-1/2"               | 137
" x-1/4,y-1/4,z-3/4"               | 138
" y+z+1/4,x+z+3/4,x+y+1/2"         | 140
" y+z-3/4,x+z-3/4,x+y"             | 141
" y+z,x+z-1/2,x+y+1/2"             | 142
" x+z,-x+y+z,-y+z"                 | 146, 148, 155, 160-161, 166-167
" x,y,z+1/6"                       | 151
" x,y,z-1/6"                       | 153
" x,y,z+1/2"                       | 154
"-x+y+z,x-y+z,x+y-z"               | 196, 202, 209-210, 216, 219, 225
"-x+y+z-7/8,x-y+z-7/8,x+y-z-7/8"   | 203
"-x+y+z+1/4,x-y+z+1/4,x+y-z+1/4"   | 226
"-x+y+z+1/8,x-y+z+1/8,x+y-z+1/8"   | 227
"-x+y+z+3/8,x-y+z+3/8,x+y-z+3/8"   | 228
"""),
    'ZA': (' x,y,z', """
" z,x,y"                           | 3-4, 6-7, 10-11
"-x,z,y"                           | 5, 8-9, 12-15
"-y,-z,x"                          | 38-41
" x-1/4,y-1/4,z-1/4"               | 48
" x-1/4,y-1/4,z"                   | 50
" x-1/4,y-1/4,z+1/4"               | 59
" x,y-1/4,z-1/4"                   | 68
" x-7/8,y-7/8,z-7/8"               | 70, 203
" x-3/4,y-1/4,z"                   | 85, 129
" x-3/4,y-3/4,z-3/4"               | 86, 126, 201, 222, 224
" x,y-3/4,z-7/8"                   | 88
" x-3/4,y-3/4,z"                   | 125
" x-3/4,y-1/4,z-3/4"               | 134
" x+1/2,y,z"                       | 136
" x,y-1/4,z-7/8"                   | 141
" y,-x+y,3z"                       | 146, 148, 155, 160-161, 166-167
" x,y,z+1/6"                       | 151
" x,y,z-1/6"                       | 153
" x,y,z+1/2"                       | 154
" x+1/8,y+1/8,z+1/8"               | 227
" x+3/8,y+3/8,z+3/8"               | 228
"""),
}

WYCKOFF_KEYS = """
P 1          | 0
P -1         | 8
P 2          | 4
P 21         | 0
C 2          | 2
A 2          | 2
I 2          | 2
P M          | 2
P C          | 0
C M          | 1
A M          | 1
I M          | 1
C C          | 0
P 2/M        | 14
P 21/M       | 5
C 2/M        | 9
A 2/M        | 9
I 2/M        | 9
P 2/C        | 6
P 2/N        | 6
P 2/A        | 6
P 21/C       | 4
P 21/N       | 4
P 21/A       | 4
C 2/C        | 5
A 2/N        | 5
I 2/A        | 5
P 2 2 2      | 20
P 2 2 21     | 4
P 21 21 2    | 2
P 21 21 21   | 0
C 2 2 21     | 2
C 2 2 2      | 11
F 2 2 2      | 10
I 2 2 2      | 10
I 21 21 21   | 3
P M M 2      | 8
P M C 21     | 2
P C C 2      | 4
P M A 2      | 3
P C A 21     | 0
P N C 2      | 2
P M N 21     | 1
P B A 2      | 2
P N A 21     | 0
P N N 2      | 2
C M M 2      | 5
C M C 21     | 1
C C C 2      | 3
A M M 2      | 5
A B M 2      | 3
A M A 2      | 2
A B A 2      | 1
F M M 2      | 4
F D D 2      | 1
I M M 2      | 4
I B A 2      | 2
I M A 2      | 2
P M M M      | 26
P N N N:1    | 12
P N N N:2    | 12
P C C M      | 17
P B A N:1    | 12
P B A N:2    | 12
P M M A      | 11
P N N A      | 4
P M N A      | 8
P C C A      | 5
P B A M      | 8
P C C N      | 4
P B C M      | 4
P N N M      | 7
P M M N:1    | 6
P M M N:2    | 6
P B C N      | 3
P B C A      | 2
P N M A      | 3
C M C M      | 7
C M C A      | 6
C M M M      | 17
C C C M      | 12
C M M A      | 14
C C C A:1    | 8
C C C A:2    | 8
F M M M      | 15
F D D D:1    | 7
F D D D:2    | 7
I M M M      | 14
I B A M      | 10
I B C A      | 5
I M M A      | 9
P 4          | 3
P 41         | 0
P 42         | 3
P 43         | 0
I 4          | 2
I 41         | 1
P -4         | 7
I -4         | 6
P 4/M        | 11
P 42/M       | 10
P 4/N:1      | 6
P 4/N:2      | 6
P 42/N:1     | 6
P 42/N:2     | 6
I 4/M        | 8
I 41/A:1     | 5
I 41/A:2     | 5
P 4 2 2      | 15
P 4 21 2     | 6
P 41 2 2     | 3
P 41 21 2    | 1
P 42 2 2     | 15
P 42 21 2    | 6
P 43 2 2     | 3
P 43 21 2    | 1
I 4 2 2      | 10
I 41 2 2     | 6
P 4 M M      | 6
P 4 B M      | 3
P 42 C M     | 4
P 42 N M     | 3
P 4 C C      | 3
P 4 N C      | 2
P 42 M C     | 5
P 42 B C     | 2
I 4 M M      | 4
I 4 C M      | 3
I 41 M D     | 2
I 41 C D     | 1
P -4 2 M     | 14
P -4 2 C     | 13
P -4 21 M    | 5
P -4 21 C    | 4
P -4 M 2     | 11
P -4 C 2     | 9
P -4 B 2     | 8
P -4 N 2     | 8
I -4 M 2     | 9
I -4 C 2     | 8
I -4 2 M     | 9
I -4 2 D     | 4
P 4/M M M    | 20
P 4/M C C    | 13
P 4/N B M:1  | 13
P 4/N B M:2  | 13
P 4/N N C:1  | 10
P 4/N N C:2  | 10
P 4/M B M    | 11
P 4/M N C    | 8
P 4/N M M:1  | 10
P 4/N M M:2  | 10
P 4/N C C:1  | 6
P 4/N C C:2  | 6
P 42/M M C   | 17
P 42/M C M   | 15
P 42/N B C:1 | 10
P 42/N B C:2 | 10
P 42/N N M:1 | 13
P 42/N N M:2 | 13
P 42/M B C   | 8
P 42/M N M   | 10
P 42/N M C:1 | 7
P 42/N M C:2 | 7
P 42/N C M:1 | 9
P 42/N C M:2 | 9
I 4/M M M    | 14
I 4/M C M    | 12
I 41/A M D:1 | 8
I 41/A M D:2 | 8
I 41/A C D:1 | 6
I 41/A C D:2 | 6
P 3          | 3
P 31         | 0
P 32         | 0
R 3          | 1
R 3:R        | 1
P -3         | 6
R -3         | 5
R -3:R       | 5
P 3 1 2      | 11
P 3 2 1      | 6
P 31 1 2     | 2
P 31 2 1     | 2
P 32 1 2     | 2
P 32 2 1     | 2
R 3 2        | 5
R 3 2:R      | 5
P 3 M 1      | 4
P 3 1 M      | 3
P 3 C 1      | 3
P 3 1 C      | 2
R 3 M        | 2
R 3 M:R      | 2
R 3 C        | 1
R 3 C:R      | 1
P -3 1 M     | 11
P -3 1 C     | 8
P -3 M 1     | 9
P -3 C 1     | 6
R -3 M       | 8
R -3 M:R     | 8
R -3 C       | 5
R -3 C:R     | 5
P 6          | 3
P 61         | 0
P 65         | 0
P 62         | 2
P 64         | 2
P 63         | 2
P -6         | 11
P 6/M        | 11
P 63/M       | 8
P 6 2 2      | 13
P 61 2 2     | 2
P 65 2 2     | 2
P 62 2 2     | 10
P 64 2 2     | 10
P 63 2 2     | 8
P 6 M M      | 5
P 6 C C      | 3
P 63 C M     | 3
P 63 M C     | 3
P -6 M 2     | 14
P -6 C 2     | 11
P -6 2 M     | 11
P -6 2 C     | 8
P 6/M M M    | 17
P 6/M C C    | 12
P 63/M C M   | 11
P 63/M M C   | 11
P 2 3        | 9
F 2 3        | 7
I 2 3        | 5
P 21 3       | 1
I 21 3       | 2
P M -3       | 11
P N -3:1     | 7
P N -3:2     | 7
F M -3       | 8
F D -3:1     | 6
F D -3:2     | 6
I M -3       | 7
P A -3       | 3
I A -3       | 4
P 4 3 2      | 10
P 42 3 2     | 12
F 4 3 2      | 9
F 41 3 2     | 7
I 4 3 2      | 9
P 43 3 2     | 4
P 41 3 2     | 4
I 41 3 2     | 8
P -4 3 M     | 9
F -4 3 M     | 8
I -4 3 M     | 7
P -4 3 N     | 8
F -4 3 C     | 7
I -4 3 D     | 4
P M -3 M     | 13
P N -3 N:1   | 8
P N -3 N:2   | 8
P M -3 N     | 11
P N -3 M:1   | 11
P N -3 M:2   | 11
F M -3 M     | 11
F M -3 C     | 9
F D -3 M:1   | 8
F D -3 M:2   | 8
F D -3 C:1   | 7
F D -3 C:2   | 7
I M -3 M     | 11
I A -3 D     | 7
"""

# Wyckoff rows whose representatives are fixed here (they take precedence over
# the representatives derived from cctbx, which for settings other than
# cctbx's reference setting are carried over by the change of basis).
WYCKOFF_FIXED = {
    'P -1': '0,0,0 0,0,1/2 0,1/2,0 1/2,0,0 1/2,1/2,0 1/2,0,1/2 0,1/2,1/2 1/2,1/2,1/2',
    'P M M M': '0,0,0 1/2,0,0 0,0,1/2 1/2,0,1/2 0,1/2,0 1/2,1/2,0 0,1/2,1/2 1/2,1/2,1/2 '
               'x,0,0 x,0,1/2 x,1/2,0 x,1/2,1/2 0,y,0 0,y,1/2 1/2,y,0 1/2,y,1/2 0,0,z 0,1/2,z 1/2,0,z 1/2,1/2,z '
               '0,y,z 1/2,y,z x,0,z x,1/2,z x,y,0 x,y,1/2',
    'P N N N:1': '0,0,0 1/2,0,0 0,0,1/2 0,1/2,0 1/4,1/4,1/4 3/4,3/4,3/4 x,0,0 x,0,1/2 0,y,0 1/2,y,0 0,0,z 0,1/2,z',
    'P N N N:2': '1/4,1/4,1/4 3/4,1/4,1/4 1/4,1/4,3/4 1/4,3/4,1/4 1/2,1/2,1/2 0,0,0 x,1/4,1/4 x,1/4,3/4 '
                 '1/4,y,1/4 3/4,y,1/4 1/4,1/4,z 1/4,3/4,z',
    'R 3': '0,0,z',
    'R 3:R': 'x,x,x',
    'R -3 M': '0,0,0 0,0,1/2 0,0,z 1/2,0,1/2 1/2,0,0 x,0,0 x,0,1/2 x,-x,z',
    'R -3 M:R': '0,0,0 1/2,1/2,1/2 x,x,x 1/2,0,0 0,1/2,1/2 x,-x,0 x,-x,1/2 x,x,z',
    'I A -3 D': '0,0,0 1/8,1/8,1/8 1/8,0,1/4 3/8,0,1/4 x,x,x x,0,1/4 1/8,y,-y+1/4',
    'F D -3 M:1': '0,0,0 1/2,1/2,1/2 1/8,1/8,1/8 5/8,5/8,5/8 x,x,x x,0,0 x,x,z 1/8,y,-y+1/4',
    'F D -3 M:2': '1/8,1/8,1/8 3/8,3/8,3/8 0,0,0 1/2,1/2,1/2 x,x,x x,1/8,1/8 x,x,z 0,y,-y',
}
WYCKOFF_MULT = {  # multiplicities that go with some of the rows above
    'I A -3 D': [16, 16, 24, 24, 32, 48, 48],
    'F D -3 M:1': [8, 8, 16, 16, 32, 48, 96, 96],
    'F D -3 M:2': [8, 8, 16, 16, 32, 48, 96, 96],
    'R -3 M': [3, 3, 6, 9, 9, 18, 18, 18],
    'R -3 M:R': [1, 1, 2, 3, 3, 6, 6, 6],
    'P N N N:1': [2, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4],
}

LAUE_OF_PG = {}  # filled below from the point-group index
POINT_GROUPS = ["1", "-1", "2", "m", "2/m", "222", "mm2", "m2m", "2mm", "mmm", "4", "-4", "4/m", "422", "4mm",
                "-42m", "-4m2", "4/mmm", "3", "-3", "32", "3m", "-3m", "312", "31m", "-31m", "6", "-6", "6/m", "622",
                "6mm", "-62m", "-6m2", "6/mmm", "23", "m-3", "432", "-43m", "m-3m"]
LAUE_CLASSES = ["-1", "2/m", "mmm", "4/m", "4/mmm", "-3 R", "-3m R", "-3", "-3m1", "-31m", "6/m", "6/mmm", "m-3", "m-3m"]

# Components that the coordinate texts of Wyckoff positions may use.
WYCKOFF_COMPONENTS = set("0 1/2 1/3 2/3 1/4 3/4 1/6 5/6 1/8 3/8 5/8 7/8 x y z -x -y 2x "
                         "x+1/2 x+1/4 y+1/2 y+1/4 -x+1/2 -y+1/2 -y+1/4".split())


def fail(msg):
    sys.exit('gen_sym_tables: ' + msg)


def check(cond, msg):
    if not cond:
        fail(msg)


# ------------------------------------------------------------------ parsing of the data blocks

def parse_settings():
    rows = []
    for ln in SETTINGS.strip('\n').split('\n'):
        head, hall, tag = ln.split('|')
        k, n, hm = head.split(None, 2)
        rows.append(dict(row=int(k), N=int(n), HM=hm.strip(), Hall=hall.strip(), tag=tag.strip()))
    check([r['row'] for r in rows] == list(range(1, 613)), 'settings rows not numbered 1..612')
    return rows


def parse_ranges(text):
    out = []
    for part in text.split(','):
        part = part.strip()
        if '-' in part:
            a, b = part.split('-')
            out += range(int(a), int(b) + 1)
        else:
            out.append(int(part))
    return out


def parse_transforms():
    fields = {}
    for f, (identity, block) in TRANSFORMS.items():
        texts = [identity] * 231
        seen = set()
        for ln in block.strip('\n').split('\n'):
            t, rows = ln.rsplit('|', 1)
            t = t.strip()
            check(t[0] == '"' and t[-1] == '"', 'bad transformation line ' + ln)
            for r in parse_ranges(rows):
                check(r not in seen, '%s row %d given twice' % (f, r))
                seen.add(r)
                texts[r] = t[1:-1]
        fields[f] = texts
    return fields


# ------------------------------------------------------------------ affine texts with exact fractions

TERM = re.compile(r'([+-]?)(\d*(?:/\d+)?)(\*?)([xyz]?)')


def parse_affine(text):
    """Rows (coefficients of x, y, z; constant) of a coordinate or operator text."""
    comps = text.replace(' ', '').split(',')
    check(len(comps) == 3, 'not three components: ' + text)
    out = []
    for c in comps:
        check(c != '', 'empty component: ' + text)
        co = [Fr(0)] * 3
        k = Fr(0)
        pos = 0
        while pos < len(c):
            m = TERM.match(c, pos)
            check(m is not None and m.end() > pos, 'unreadable text: ' + text)
            sgn = -1 if m.group(1) == '-' else 1
            num, letter = m.group(2), m.group(4)
            v = Fr(num) if num else Fr(1)
            if letter:
                co['xyz'.index(letter)] += sgn * v
            else:
                check(num != '', 'unreadable text: ' + text)
                k += sgn * v
            pos = m.end()
        out.append((co, k))
    return out


def write_affine(aff):
    """The text of an affine map as the library's operator writer spells it:
    terms in the order x, y, z, coefficients in front, the constant last and
    taken into [0, 1)."""
    comps = []
    for co, k in aff:
        terms = ''
        for j, letter in enumerate('xyz'):
            c = co[j]
            if c == 0:
                continue
            terms += ('-' if c < 0 else ('+' if terms else '')) + ('' if abs(c) == 1 else str(abs(c))) + letter
        k = k % 1
        if not terms:
            comps.append(str(k) if k else '0')
        else:
            comps.append(terms + ('+' + str(k) if k else ''))
    return ','.join(comps)


def rt_of(text):
    """cctbx reads the text; returns its rotation (integers) and translation (fractions)."""
    m = sgtbx.rt_mx(text.strip(), r_den=1, t_den=24)
    return [list(m.r().num()[3 * i:3 * i + 3]) for i in range(3)], [Fr(v, 24) for v in m.t().num()]


def group_ops(g):
    """All operators of a cctbx group as (rotation rows, translation) with fractions."""
    ops = []
    for op in g.all_ops():
        r = op.r().num()
        t = op.t()
        ops.append(([[Fr(r[3 * i + j]) for j in range(3)] for i in range(3)], [Fr(v, t.den()) for v in t.num()]))
    return ops


def apply_op(op, aff):
    rot, tr = op
    out = []
    for i in range(3):
        co = [sum(rot[i][k] * aff[k][0][j] for k in range(3)) for j in range(3)]
        out.append((co, sum(rot[i][k] * aff[k][1] for k in range(3)) + tr[i]))
    return out


def det3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def group_of(hall):
    return sgtbx.space_group(hall)


def same_group(g1, g2):
    return sorted(str(o) for o in g1.all_ops(mod=1)) == sorted(str(o) for o in g2.all_ops(mod=1))


# ------------------------------------------------------------------ settings table

def hm_key(hm):
    """The symbol of a row without lattice letter and suffix, as point-group text."""
    s = hm.split(':')[0].split()[1:]
    out = []
    for tok in s:
        tok = re.sub(r'^(-?)([2346])[1-5]', r'\1\2', tok)  # screw axes to rotations
        tok = re.sub(r'[ABCDN]', 'M', tok)  # glides to mirrors
        out.append(tok.lower())
    return out


def point_group_index(row):
    if row['row'] == 463:  # F -4 D 2 keeps the class of I -4 2 D
        return 16
    toks = hm_key(row['HM'])
    cand = ''.join(toks)
    cand = {'m3': 'm-3', 'm3m': 'm-3m'}.get(cand, cand)
    if cand not in POINT_GROUPS:
        while toks and toks[0] == '1':
            toks = toks[1:]
        while len(toks) > 1 and toks[-1] == '1':
            toks = toks[:-1]
        cand = ''.join(toks)
    check(cand in POINT_GROUPS, 'no point group for ' + row['HM'])
    return POINT_GROUPS.index(cand) + 1


def laue_index(pg, tag):
    if pg <= 2: return 1
    if pg <= 5: return 2
    if pg <= 10: return 3
    if pg <= 13: return 4
    if pg <= 18: return 5
    if pg <= 20: return 6 if tag == 'R' else 8
    if pg <= 23: return 7 if tag == 'R' else 9
    if pg <= 26: return 10
    if pg <= 29: return 11
    if pg <= 34: return 12
    if pg <= 36: return 13
    return 14


def box_of(vertices):
    return [min(v[i] for v in vertices) for i in range(3)] + [max(v[i] for v in vertices) for i in range(3)]


def fit_box(b):
    """Moves each direction of a box (24ths) by whole cells into the limits of
    the table (lower -12..6, upper 0..30); a direction as long as the cell or
    longer becomes 0..24. None when a direction cannot fit."""
    out = [None] * 6
    for i in range(3):
        lo, hi = b[i], b[i + 3]
        if hi - lo >= 24:  # the pieces moved by whole cells along this edge fill one cell
            lo, hi = 0, 24
        for k in (0, 1, -1, 2, -2):
            if -12 <= lo + 24 * k <= 6 and 0 <= hi + 24 * k <= 30:
                out[i], out[i + 3] = lo + 24 * k, hi + 24 * k
                break
        else:
            return None
    return out


def asu_box(row, g):
    """Box of an asymmetric unit of the row's setting, in 24ths of the edges.
    cctbx's unit carried to the setting is taken when it fits the limits of the
    table after whole-cell moves; otherwise the smallest fitting box of its
    images under the operators of the group; a direction that still does not
    fit spans the whole cell."""
    sgi = sgtbx.space_group_info(group=g)
    cb = sgi.change_of_basis_op_to_reference_setting().inverse()
    asu = asu_table.get_asu(sgi.type().number()).change_basis(cb)
    verts = [tuple(Fr(str(c)) for c in v) for v in asu.shape_vertices()]
    b = [x * 24 for x in box_of(verts)]
    check(all(x.denominator == 1 for x in b), 'box not in 24ths for row %d' % row['row'])
    fitted = fit_box([int(x) for x in b])
    if fitted:
        return fitted
    best = None
    for op in group_ops(g):
        rot, tr = op
        img = [tuple(sum(rot[i][k] * v[k] for k in range(3)) + tr[i] for i in range(3)) for v in verts]
        bb = fit_box([int(x * 24) for x in box_of(img)])
        if bb:
            vol = (bb[3] - bb[0]) * (bb[4] - bb[1]) * (bb[5] - bb[2])
            if best is None or vol < best[0]:
                best = (vol, bb)
    if best:
        return best[1]
    out = [int(x) for x in b]
    for i in range(3):
        if not (-12 <= out[i] <= 6 and 0 <= out[i + 3] <= 30):
            out[i], out[i + 3] = 0, 24
    return out


def box_holds_asu(g, box, rng, samples=400):
    """Every sampled point has an image under the group, moved by whole cells,
    inside the box: the box holds a complete set of representatives."""
    ops = [(op.r().as_double(), op.t().as_double()) for op in g.all_ops()]
    lo = [box[i] / 24.0 for i in range(3)]
    hi = [box[i + 3] / 24.0 for i in range(3)]
    import math
    for _ in range(samples):
        p = [rng.random() for _ in range(3)]
        found = False
        for r, t in ops:
            q = [r[3 * i] * p[0] + r[3 * i + 1] * p[1] + r[3 * i + 2] * p[2] + t[i] for i in range(3)]
            if all(math.floor(hi[i] - q[i] + 1e-9) >= math.ceil(lo[i] - q[i] - 1e-9) for i in range(3)):
                found = True
                break
        if not found:
            return False
    return True


def build_settings():
    rows = parse_settings()
    listed = {}
    for ln in LISTED_ASU.strip('\n').split('\n'):
        v = [int(x) for x in ln.split()]
        listed[v[0]] = v[1:]
    rng = random.Random(20240612)
    for row in rows:
        g = group_of(row['Hall'])
        sgi = sgtbx.space_group_info(group=g)
        check(sgi.type().number() == row['N'],
              'row %d: Hall symbol %s is group %d' % (row['row'], row['Hall'], sgi.type().number()))
        row['group'] = g
        row['Pg'] = point_group_index(row)
        row['Laue'] = laue_index(row['Pg'], row['tag'])
        box = asu_box(row, g)
        if row['row'] in listed:
            box = listed[row['row']]
        check(all(-12 <= box[i] <= 6 and 0 <= box[i + 3] <= 30 and box[i + 3] > box[i] for i in range(3)),
              'row %d: box %s outside the limits' % (row['row'], box))
        check(box_holds_asu(g, box, rng), 'row %d: box %s holds no asymmetric unit' % (row['row'], box))
        row['Asu'] = box
    # group order, row counts by tag, uniqueness of what look-ups return
    check([r['N'] for r in rows] == sorted(r['N'] for r in rows), 'rows not ordered by number')
    check(set(r['N'] for r in rows) == set(range(1, 231)), 'a group without rows')
    tags = {}
    for r in rows:
        tags[r['tag']] = tags.get(r['tag'], 0) + 1
    expect = {'': 219, 'b': 12, 'c': 5, 'a': 5, 'b1': 21, 'b2': 16, 'b3': 16, 'c1': 9, 'c2': 8, 'c3': 8,
              'a1': 8, 'a2': 8, 'a3': 8, '-b1': 4, '-b2': 4, '-b3': 4, '-c1': 2, '-c2': 2, '-c3': 2,
              '-a1': 2, '-a2': 2, '-a3': 2, 'ba-c': 25, 'cab': 44, '-cba': 23, 'bca': 44, 'a-cb': 23,
              '1': 24, '2': 30, '1cab': 3, '2cab': 3, '1bca': 3, '2bca': 3, 'H': 7, 'R': 7}
    for t in ('1ba-c', '2ba-c', '1-cba', '2-cba', '1a-cb', '2a-cb'):
        expect[t] = 1
    check(tags == expect, 'tag counts %s' % tags)
    for r in rows:
        check(len(r['HM']) <= 12 and len(r['Hall']) <= 16 and len(r['tag']) <= 5, 'field too long: %s' % r)
        check(r['HM'] == r['HM'].upper(), 'lower case in ' + r['HM'])
    # a look-up by symbol or Hall symbol that takes the first match never
    # leaves the group: rows sharing a symbol share the number
    for key in ('HM', 'Hall'):
        first = {}
        for r in rows:
            k = r[key].upper()
            first.setdefault(k, r['N'])
            check(first[k] == r['N'], 'rows %s %s of two groups' % (key, r[key]))
    return rows


# ------------------------------------------------------------------ generator texts

def build_generators(settings):
    gens = []
    for ln in GENERATORS.strip('\n').split('\n'):
        head, ops = ln.split('|', 1)
        n, sym = head.split(None, 1)
        gens.append((int(n), sym.strip(), ops.strip()))
    check([g[0] for g in gens] == list(range(1, 231)), 'generator texts not numbered 1..230')
    texts = []
    for n, sym, ops in gens:
        check(len(sym) <= 10, 'symbol too long ' + sym)
        text = '%-10s: %s' % (sym, ops)
        check(len(text) <= 120, 'generator text %d longer than 120' % n)
        std = [r for r in settings if r['HM'] == sym.upper()]
        check(len(std) == 1 and std[0]['N'] == n, 'group %d: symbol %s is not one row of the group' % (n, sym))
        rows_n = [r for r in settings if r['N'] == n]
        pos = rows_n.index(std[0])
        if 3 <= n <= 15:
            check(pos == 1, 'group %d: standard row not second' % n)
        elif any(r['tag'] == '2' for r in rows_n):
            check(std[0]['tag'] == '2', 'group %d: standard row not origin 2' % n)
        elif any(r['tag'] == 'H' for r in rows_n):
            check(std[0]['tag'] == 'H', 'group %d: standard row not hexagonal' % n)
        else:
            check(pos == 0, 'group %d: standard row not first' % n)
        g = sgtbx.space_group()
        for op in re.split(r';\s*', ops):
            g.expand_smx(sgtbx.rt_mx(op))
        check(same_group(g, std[0]['group']), 'group %d: generators do not give the group of %s' % (n, std[0]['Hall']))
        texts.append(text)
    check(texts[226].index(';-x,-y,-z') + len(';-x,-y,-z') == 114, 'group 227 text does not end in column 114')
    return texts


# ------------------------------------------------------------------ Wyckoff table

def text_is_canonical(text):
    """The grammar of a coordinate text: allowed components, parameters named
    after the first coordinate that uses them, and written as the writer does."""
    comps = text.split(',')
    if len(comps) != 3 or any(c not in WYCKOFF_COMPONENTS for c in comps):
        return False
    for idx, letter in enumerate('xyz'):
        used = [i for i, c in enumerate(comps) if letter in c]
        if used and (used[0] != idx or comps[idx].lstrip('2') != letter):
            return False
    if len(set(l for l in 'xyz' if l in text)) > 2:
        return False
    return write_affine(parse_affine(text)) == text


def free_params(aff):
    return [j for j in range(3) if any(row[0][j] != 0 for row in aff)]


def rename_line(aff):
    """Candidates of a line (one parameter) written with the parameter of the
    first coordinate that uses it, coefficient +1 there, constant 0 there."""
    j = free_params(aff)[0]
    i = next(i for i in range(3) if aff[i][0][j] != 0)
    a, k = aff[i][0][j], aff[i][1]
    # substitute p = (u - k) / a: coordinate i becomes u
    out = []
    for co, c in aff:
        s = co[j] / a
        nco = [Fr(0)] * 3
        nco[i] = s
        out.append((nco, c - s * k))
    return out


def wyckoff_sites(g):
    """cctbx's special positions of a group, letter a first: (letter, multiplicity, text)."""
    sgi = sgtbx.space_group_info(group=g)
    wt = sgi.wyckoff_table()
    pos = [wt.position(i) for i in range(wt.size())]
    check(pos[0].multiplicity() == g.order_z(), 'first position is not the general one')
    return sgi, wt, [(p.letter(), p.multiplicity(), write_affine(parse_affine(str(p.special_op_simplified()))))
                     for p in pos[1:][::-1]]


def site_letter(sgi, wt, text, rng):
    """Letter and multiplicity of a generic point of the text, found by cctbx."""
    uc = sgi.any_compatible_unit_cell(volume=1000)
    vals = [Fr(rng.randint(1, 997), 2003) for _ in range(3)]
    aff = parse_affine(text)
    p = [float(sum(co[j] * vals[j] for j in range(3)) + k) for co, k in aff]
    ss = sgtbx.site_symmetry(uc, sgi.group(), p, min_distance_sym_equiv=0.001)
    return wt.mapping(ss).position().letter(), ss.multiplicity()


def orbit_size(ops, text):
    """Multiplicity of a text against the operators (exact, random parameters)."""
    aff = parse_affine(text)
    vals = [Fr(1, 7), Fr(2, 11), Fr(3, 13)]
    p = [sum(co[j] * vals[j] for j in range(3)) + k for co, k in aff]
    seen = set()
    for rot, tr in ops:
        q = tuple((sum(rot[i][k] * p[k] for k in range(3)) + tr[i]) % 1 for i in range(3))
        seen.add(q)
    return len(seen)


def alternative_text(ops, text):
    """A text of the same position in the library's grammar, for a cctbx
    representative that falls outside it (a line only)."""
    aff = parse_affine(text)
    check(len(free_params(aff)) == 1, 'no alternative for ' + text)
    found = set()
    for op in ops:
        cand = write_affine(rename_line(apply_op(op, aff)))
        if text_is_canonical(cand):
            found.add(cand)
    same_shape = sorted(c for c in found if re.sub(r'[0-9/]+', 'k', c) == re.sub(r'[0-9/]+', 'k', text))
    pick = (same_shape or sorted(found))
    check(pick, 'no canonical text for ' + text)
    return pick[0]


def setting_of_key(key, settings):
    hm = key[:-2] if key.endswith(':2') else key
    for r in settings:
        if r['HM'] == hm:
            return r
    fail('no setting for Wyckoff key ' + key)


def build_wyckoff(settings):
    keys = []
    for ln in WYCKOFF_KEYS.strip('\n').split('\n'):
        k, n = ln.split('|')
        keys.append((k.strip(), int(n)))
    check(len(keys) == 273 and len(set(k for k, _ in keys)) == 273, 'Wyckoff keys not 273 unique')
    rng = random.Random(7)
    rows = []
    changed = []
    for key, norbit in keys:
        srow = setting_of_key(key, settings)
        g = srow['group']
        ops = group_ops(g)
        sgi, wt, sites = wyckoff_sites(g)
        check(len(sites) == norbit, '%s: cctbx has %d special positions, the key list %d' % (key, len(sites), norbit))
        check([s[0] for s in sites] == [chr(ord('a') + i) for i in range(norbit)], key + ': letters not a, b, ...')
        texts = [s[2] for s in sites]
        if key in WYCKOFF_FIXED:
            fixed = WYCKOFF_FIXED[key].split()
            check(len(fixed) == norbit, key + ': fixed row of wrong length')
            for i, (a, b) in enumerate(zip(texts, fixed)):
                if a != b:
                    changed.append('%s %s: %s for %s' % (key, sites[i][0], b, a))
            texts = fixed
        for i, t in enumerate(texts):
            if not text_is_canonical(t):
                alt = alternative_text(ops, t)
                changed.append('%s %s: %s for %s' % (key, sites[i][0], alt, t))
                texts[i] = alt
        mults = []
        for i, t in enumerate(texts):
            check(text_is_canonical(t) and len(t) <= 12, '%s: text %s outside the grammar' % (key, t))
            sgtbx.rt_mx(t, r_den=1, t_den=24)  # cctbx reads it as an operator text
            letter, mult = site_letter(sgi, wt, t, rng)
            check(letter == sites[i][0] and mult == sites[i][1],
                  '%s: %s is position %s, not %s' % (key, t, letter, sites[i][0]))
            check(orbit_size(ops, t) == mult, '%s: orbit of %s is not %d' % (key, t, mult))
            check(mult < g.order_z(), '%s: %s is not special' % (key, t))
            mults.append(mult)
        check(mults == sorted(mults), key + ': multiplicities decrease along the row')
        check(len(set(texts)) == len(texts), key + ': a text twice')
        if key in WYCKOFF_MULT:
            check(mults == WYCKOFF_MULT[key], key + ': multiplicities %s' % mults)
        rows.append(dict(key=key, texts=texts, mults=mults, setting=srow, general=g.order_z()))
    # counts over the table: points, lines, planes
    kinds = [0, 0, 0]
    for r in rows:
        for t in r['texts']:
            kinds[len(set(l for l in 'xyz' if l in t))] += 1
    check(kinds == [767, 832, 184], 'points/lines/planes %s' % kinds)
    used = set(c for r in rows for t in r['texts'] for c in t.split(','))
    check(used == WYCKOFF_COMPONENTS, 'components used %s' % sorted(used ^ WYCKOFF_COMPONENTS))
    return rows, changed


def wyckoff_row_of_settings(settings, wrows):
    """For every settings row, the Wyckoff row of the same group (same operators), 0 if none."""
    out = []
    for r in settings:
        hit = 0
        for i, w in enumerate(wrows, 1):
            if w['setting']['N'] == r['N'] and same_group(w['setting']['group'], r['group']):
                hit = i
                break
        out.append(hit)
    return out


# ------------------------------------------------------------------ equivalent settings

def build_equiv():
    sc = SCHOENFLIES.split()
    check(len(sc) == 230 and all(len(s) <= 6 for s in sc), 'Schoenflies keys')
    fields = parse_transforms()
    widths = {'ML': 17, 'KO': 18, 'BC': 32, 'ZA': 18}
    for f, w in widths.items():
        check(max(len(t) for t in fields[f][1:]) == w, '%s: widest text is not %d' % (f, w))
    std_halls = {}
    for r in SETTINGS_ROWS:
        if r['HM'] == GEN_SYMBOLS[r['N']].upper():
            std_halls[r['N']] = r['Hall']
    shifts = {}
    for f in widths:
        shifts[f] = 0
        for n in range(1, 231):
            t = fields[f][n]
            check(re.fullmatch(r'[ xyz0-9/+\-,]+', t) is not None, '%s %d: characters of %s' % (f, n, t))
            check(f == 'ML' or t[0] in ' -', '%s %d: first position of %s' % (f, n, t))
            rot, tr = rt_of(t)
            mine = parse_affine(t)
            check([[int(c) for c in co] for co, _ in mine] == rot and [k for _, k in mine] == tr,
                  '%s %d: cctbx reads %s otherwise' % (f, n, t))
            d = det3(rot)
            if rot == [[1, 0, 0], [0, 1, 0], [0, 0, 1]] and any(tr):
                shifts[f] += 1
            g = group_of(std_halls[n])
            rhomb = n in (146, 148, 155, 160, 161, 166, 167)
            centred = g.n_ltr() > 1
            if f == 'BC':
                want = 3 if rhomb else (g.n_ltr() if centred else 1)
            elif f == 'KO':
                want = 3 if rhomb else (-1 if n in (26, 30, 62, 63, 64) else 1)
            else:
                want = 3 if (rhomb and f == 'ZA') else 1
            check(d == want, '%s %d: determinant %d, not %d' % (f, n, d, want))
            if rhomb and f in ('KO', 'ZA'):
                continue  # the smaller cell leaves the centring translations fractional
            cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(t.strip(), r_den=12, t_den=144))
            g2 = g.change_basis(cb)
            check(sgtbx.space_group_info(group=g2).type().number() == n, '%s %d: %s changes the group type' % (f, n, t))
            if f == 'BC':
                check(g2.n_ltr() == 1, 'BC %d: the setting is not primitive' % n)
    check(shifts == {'ML': 25, 'KO': 66, 'BC': 36, 'ZA': 23}, 'pure origin shifts %s' % shifts)
    ident = [n for n in range(1, 231) if fields['ML'][n] == 'x,y,z' and all(fields[f][n] == ' x,y,z' for f in ('KO', 'BC', 'ZA'))]
    check(len(ident) == 68, 'rows with four identities: %d' % len(ident))
    # conversions the table is known for
    g48 = group_of(std_halls[48]).change_basis(sgtbx.change_of_basis_op(fields['ML'][48]))
    ops48 = set(str(o) for o in g48.all_ops(mod=1))
    check({'-x,-y,z', '-x,y,-z', 'x,-y,-z', '-x+1/2,-y+1/2,-z+1/2'} <= ops48, 'row 48 to ML')
    for f in ('ML', 'KO', 'ZA'):
        g3 = group_of(std_halls[3]).change_basis(sgtbx.change_of_basis_op(fields[f][3].strip()))
        check('-x,-y,z' in set(str(o) for o in g3.all_ops(mod=1)), 'row 3 to ' + f)
    return sc, fields


# ------------------------------------------------------------------ output

def c_str(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


HEADER = """// {what}
// Generated by scripts/gen_sym_tables.py; edit the generator, not this file.
#include "crystlib/otl_sym_table.h"

namespace crystlib::symmetry_tables::detail {{
"""


def write_spgr(root, settings, gen_texts, wmap):
    o = [HEADER.format(what='Space-group settings of the module symmetry_tables: number, Hermann-Mauguin and Hall\n'
                            '// symbols, Laue class and point group, asymmetric-unit box (24ths, International Tables\n'
                            '// units carried to each setting), tag; the generator texts of the 230 groups; the\n'
                            '// Wyckoff row of each setting.')]
    o.append('const setting_data spgr_info_data[num_spgr_info] = {')
    for r in settings:
        o.append('    {%d, %s, %s, %d, %d, {%s}, %s},  // %d %s' % (
            r['N'], c_str(r['HM']), c_str(r['Hall']), r['Laue'], r['Pg'], ', '.join(str(v) for v in r['Asu']),
            c_str(r['tag']), r['row'], r['HM']))
    o.append('};')
    o.append('')
    o.append('const char* const it_gen_data[num_it_gen] = {')
    for n, t in enumerate(gen_texts, 1):
        o.append('    %s,  // %d' % (c_str(t), n))
    o.append('};')
    o.append('')
    o.append('// Row of Wyckoff_Info that holds the positions of each setting (same operators), 0 for none.')
    o.append('const int spgr_wyckoff_row[num_spgr_info] = {')
    for i in range(0, 612, 20):
        o.append('    ' + ', '.join('%d' % v for v in wmap[i:i + 20]) + ',  // rows %d-%d' % (i + 1, min(i + 20, 612)))
    o.append('};')
    o.append('')
    o.append('}  // namespace crystlib::symmetry_tables::detail')
    open(os.path.join(root, 'crystlib/otl_sym_table_spgr.cpp'), 'w').write('\n'.join(o) + '\n')


def write_wyckoff(root, wrows):
    o = [HEADER.format(what='Wyckoff positions of the module symmetry_tables: for 273 settings, one coordinate text\n'
                            '// per special position, letter a first (International Tables, Vol. A).')]
    o.append('const wyckoff_data wyckoff_info_data[num_wyckoff_info] = {')
    for i, w in enumerate(wrows, 1):
        o.append('    {%s, %d, {%s}},  // %d %s' % (c_str(w['key']), len(w['texts']),
                                                  ', '.join(c_str(t) for t in w['texts']), i, w['key']))
    o.append('};')
    o.append('')
    o.append('}  // namespace crystlib::symmetry_tables::detail')
    open(os.path.join(root, 'crystlib/otl_sym_table_wyckoff.cpp'), 'w').write('\n'.join(o) + '\n')


def write_equiv(root, sc, fields):
    o = [HEADER.format(what='Equivalent settings of the module symmetry_tables: Schoenflies symbol of each of the\n'
                            '// 230 types and the transformations from the standard setting to the settings ML, KO,\n'
                            '// BC and ZA.')]
    o.append('const equiv_data system_equiv_data[num_system_equiv] = {')
    for n in range(1, 231):
        o.append('    {%s, %s, %s, %s, %s},  // %d' % (c_str(sc[n - 1]), c_str(fields['ML'][n]), c_str(fields['KO'][n]),
                                                   c_str(fields['BC'][n]), c_str(fields['ZA'][n]), n))
    o.append('};')
    o.append('')
    o.append('}  // namespace crystlib::symmetry_tables::detail')
    open(os.path.join(root, 'crystlib/otl_sym_table_equiv.cpp'), 'w').write('\n'.join(o) + '\n')


def fixture_settings(root, settings):
    o = ['# Settings rows as cctbx sees their Hall symbols: row, space-group number, order of the',
         '# group, point group (International Tables symbol, orientation-free), number of centring',
         '# translations. Written by scripts/gen_sym_tables.py.']
    for r in settings:
        g = r['group']
        pg = g.point_group_type()
        o.append('%d %d %d %s %d' % (r['row'], sgtbx.space_group_info(group=g).type().number(), g.order_z(), pg, g.n_ltr()))
    open(os.path.join(root, 'tests/data/sym_table_settings_reference.txt'), 'w').write('\n'.join(o) + '\n')


def fixture_wyckoff(root, wrows):
    o = ['# Wyckoff rows as cctbx gives them. Per row: "row <n> <key>"; "hall <Hall symbol>";',
         '# "general <multiplicity of the general position>"; "mult <multiplicity of each letter>";',
         '# "ltr <centring translations>"; "smx <operators without centring>" (texts separated by ";").',
         '# Written by scripts/gen_sym_tables.py.']
    for i, w in enumerate(wrows, 1):
        g = w['setting']['group']
        o.append('row %d %s' % (i, w['key']))
        o.append('hall %s' % w['setting']['Hall'])
        o.append('general %d' % g.order_z())
        o.append('mult %s' % ' '.join(str(m) for m in w['mults']))
        ltr = list(g.ltr())
        o.append('ltr %s' % ';'.join(','.join(str(Fr(v, t.den())) for v in t.num()) for t in ltr))
        o.append('smx %s' % ';'.join(str(s) for s in smx_list(g)))
    open(os.path.join(root, 'tests/data/sym_table_wyckoff_reference.txt'), 'w').write('\n'.join(o) + '\n')


def smx_list(g):
    """Operators without centring translations, the inversion copies included."""
    out = []
    for i_inv in range(g.f_inv()):
        for i_smx in range(g.n_smx()):
            out.append(g(0, i_inv, i_smx).mod_positive())
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    global SETTINGS_ROWS, GEN_SYMBOLS
    settings = build_settings()
    SETTINGS_ROWS = settings
    gen_texts = build_generators(settings)
    GEN_SYMBOLS = {n: t[:10].strip() for n, t in enumerate(gen_texts, 1)}
    wrows, changed = build_wyckoff(settings)
    wmap = wyckoff_row_of_settings(settings, wrows)
    sc, fields = build_equiv()
    write_spgr(root, settings, gen_texts, wmap)
    write_wyckoff(root, wrows)
    write_equiv(root, sc, fields)
    fixture_settings(root, settings)
    fixture_wyckoff(root, wrows)
    print('representatives not taken from cctbx:')
    for c in changed:
        print('  ' + c)
    print('settings rows with a Wyckoff row: %d' % sum(1 for v in wmap if v))


if __name__ == '__main__':
    main()
