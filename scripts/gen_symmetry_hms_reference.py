#!/usr/bin/python3
"""Reference groups for the Hermann-Mauguin builder of crystallographic_symmetry.

For every tabulated space-group setting whose symbol has no origin or axes
suffix (":1", ":R"), the group of the setting's Hall symbol as cctbx builds it,
written as its lattice translations and its operators taken modulo those
translations (one canonical representative per coset). Where cctbx also knows
the Hermann-Mauguin symbol (":2" added for origin choice 2), the script checks
that both give the same group. The three orthorhombic settings that the
builder reads with a shifted origin get, in addition, their group with the
origin moved by a quarter of the edge named.

Translations are written in 24ths of the cell edges, reduced into 0..23.
Output: tests/data/symmetry_hms_reference.txt. Run with Debian's python3:
    /usr/bin/python3 scripts/gen_symmetry_hms_reference.py
"""
import os
import sys

from cctbx import sgtbx

# The settings table: number | Hermann-Mauguin symbol | Hall symbol | tag.
TABLE = r"""
1|P 1|P 1|
1|A 1|A 1|
1|B 1|B 1|
1|C 1|C 1|
1|I 1|I 1|
1|R 1|R 1|
1|F 1|F 1|
2|P -1|-P 1|
2|A -1|-A 1|
2|B -1|-B 1|
2|C -1|-C 1|
2|I -1|-I 1|
2|R -1|-R 1|
2|F -1|-F 1|
3|P 1 2 1|P 2y|b
3|P 2|P 2y|b
3|P 1 1 2|P 2|c
3|P 2 1 1|P 2x|a
4|P 1 21 1|P 2yb|b
4|P 21|P 2yb|b
4|P 1 1 21|P 2c|c
4|P 21 1 1|P 2xa|a
5|C 1 2 1|C 2y|b1
5|C 2|C 2y|b1
5|A 1 2 1|A 2y|b2
5|A 2|A 2y|b2
5|I 1 2 1|I 2y|b3
5|I 2|I 2y|b3
5|A 1 1 2|A 2|c1
5|B 1 1 2|B 2|c2
5|I 1 1 2|I 2|c3
5|B 2 1 1|B 2x|a1
5|C 2 1 1|C 2x|a2
5|I 2 1 1|I 2x|a3
6|P 1 M 1|P -2y|b
6|P M|P -2y|b
6|P 1 1 M|P -2|c
6|P M 1 1|P -2x|a
7|P 1 C 1|P -2yc|b1
7|P C|P -2yc|b1
7|P 1 N 1|P -2yac|b2
7|P N|P -2yac|b2
7|P 1 A 1|P -2ya|b3
7|P A|P -2ya|b3
7|P 1 1 A|P -2a|c1
7|P 1 1 N|P -2ab|c2
7|P 1 1 B|P -2b|c3
7|P B 1 1|P -2xb|a1
7|P N 1 1|P -2xbc|a2
7|P C 1 1|P -2xc|a3
8|C 1 M 1|C -2y|b1
8|C M|C -2y|b1
8|A 1 M 1|A -2y|b2
8|A M|A -2y|b2
8|I 1 M 1|I -2y|b3
8|I M|I -2y|b3
8|A 1 1 M|A -2|c1
8|B 1 1 M|B -2|c2
8|I 1 1 M|I -2|c3
8|B M 1 1|B -2x|a1
8|C M 1 1|C -2x|a2
8|I M 1 1|I -2x|a3
9|C 1 C 1|C -2yc|b1
9|C C|C -2yc|b1
9|A 1 N 1|A -2yac|b2
9|A N|A -2yac|b2
9|I 1 A 1|I -2ya|b3
9|I A|I -2ya|b3
9|A 1 A 1|A -2ya|-b1
9|A A|A -2ya|-b1
9|C 1 N 1|C -2ybc|-b2
9|C N|C -2ybc|-b2
9|I 1 C 1|I -2yc|-b3
9|I C|I -2yc|-b3
9|A 1 1 A|A -2a|c1
9|B 1 1 N|B -2bc|c2
9|I 1 1 B|I -2b|c3
9|B 1 1 B|B -2b|-c1
9|A 1 1 N|A -2ac|-c2
9|I 1 1 A|I -2a|-c3
9|B B 1 1|B -2xb|a1
9|C N 1 1|C -2xbc|a2
9|I C 1 1|I -2xc|a3
9|C C 1 1|C -2xc|-a1
9|B N 1 1|B -2xbc|-a2
9|I B 1 1|I -2xb|-a3
10|P 1 2/M 1|-P 2y|b
10|P 2/M|-P 2y|b
10|P 1 1 2/M|-P 2|c
10|P 2/M 1 1|-P 2x|a
11|P 1 21/M 1|-P 2yb|b
11|P 21/M|-P 2yb|b
11|P 1 1 21/M|-P 2c|c
11|P 21/M 1 1|-P 2xa|a
11|B 1 21/M 1|-B 2yb|b
11|B 21/M|-B 2yb|b
12|C 1 2/M 1|-C 2y|b1
12|C 2/M|-C 2y|b1
12|A 1 2/M 1|-A 2y|b2
12|A 2/M|-A 2y|b2
12|I 1 2/M 1|-I 2y|b3
12|I 2/M|-I 2y|b3
12|A 1 1 2/M|-A 2|c1
12|B 1 1 2/M|-B 2|c2
12|I 1 1 2/M|-I 2|c3
12|B 2/M 1 1|-B 2x|a1
12|C 2/M 1 1|-C 2x|a2
12|I 2/M 1 1|-I 2x|a3
12|F 1 2/M 1|-F 2y|b1
12|F 2/M|-F 2y|b1
13|P 1 2/C 1|-P 2yc|b1
13|P 2/C|-P 2yc|b1
13|B 1 2/C 1|-B 2yc|b1
13|P 1 2/N 1|-P 2yac|b2
13|P 2/N|-P 2yac|b2
13|P 1 2/A 1|-P 2ya|b3
13|P 2/A|-P 2ya|b3
13|P 1 1 2/A|-P 2a|c1
13|C 1 1 2/A|-C 2a|c1
13|P 1 1 2/N|-P 2ab|c2
13|P 1 1 2/B|-P 2b|c3
13|P 2/B 1 1|-P 2xb|a1
13|P 2/N 1 1|-P 2xbc|a2
13|P 2/C 1 1|-P 2xc|a3
14|P 1 21/C 1|-P 2ybc|b1
14|P 21/C|-P 2ybc|b1
14|B 1 21/C 1|-B 2ybc|b1
14|B 21/C|-B 2ybc|b1
14|P 1 21/N 1|-P 2yn|b2
14|P 21/N|-P 2yn|b2
14|P 1 21/A 1|-P 2yab|b3
14|P 21/A|-P 2yab|b3
14|P 1 1 21/A|-P 2ac|c1
14|P 1 1 21/N|-P 2n|c2
14|P 1 1 21/B|-P 2bc|c3
14|P 21/B 1 1|-P 2xab|a1
14|P 21/N 1 1|-P 2xn|a2
14|P 21/C 1 1|-P 2xac|a3
15|C 1 2/C 1|-C 2yc|b1
15|C 2/C|-C 2yc|b1
15|A 1 2/N 1|-A 2yac|b2
15|A 2/N|-A 2yac|b2
15|I 1 2/A 1|-I 2ya|b3
15|I 2/A|-I 2ya|b3
15|A 1 2/A 1|-A 2ya|-b1
15|A 2/A|-A 2ya|-b1
15|C 1 2/N 1|-C 2ybc|-b2
15|C 2/N|-C 2ybc|-b2
15|I 1 2/C 1|-I 2yc|-b3
15|I 2/C|-I 2yc|-b3
15|A 1 1 2/A|-A 2a|c1
15|B 1 1 2/N|-B 2bc|c2
15|I 1 1 2/B|-I 2b|c3
15|B 1 1 2/B|-B 2b|-c1
15|A 1 1 2/N|-A 2ac|-c2
15|I 1 1 2/A|-I 2a|-c3
15|B 2/B 1 1|-B 2xb|a1
15|C 2/N 1 1|-C 2xbc|a2
15|I 2/C 1 1|-I 2xc|a3
15|C 2/C 1 1|-C 2xc|-a1
15|B 2/N 1 1|-B 2xbc|-a2
15|I 2/B 1 1|-I 2xb|-a3
16|P 2 2 2|P 2 2|
17|P 2 2 21|P 2c 2|
17|P 21 2 2|P 2a 2a|cab
17|P 2 21 2|P 2 2b|bca
18|P 21 21 2|P 2 2ab|
18|P 2 21 21|P 2bc 2|cab
18|P 21 2 21|P 2ac 2ac|bca
19|P 21 21 21|P 2ac 2ab|
20|C 2 2 21|C 2c 2|
20|A 21 2 2|A 2a 2a|cab
20|B 2 21 2|B 2 2b|bca
21|C 2 2 2|C 2 2|
21|A 2 2 2|A 2 2|cab
21|B 2 2 2|B 2 2|bca
22|F 2 2 2|F 2 2|
23|I 2 2 2|I 2 2|
24|I 21 21 21|I 2b 2c|
25|P M M 2|P 2 -2|
25|P 2 M M|P -2 2|cab
25|P M 2 M|P -2 -2|bca
26|P M C 21|P 2c -2|
26|P C M 21|P 2c -2c|ba-c
26|P 21 M A|P -2a 2a|cab
26|P 21 A M|P -2 2a|-cba
26|P B 21 M|P -2 -2b|bca
26|P M 21 B|P -2b -2|a-cb
27|P C C 2|P 2 -2c|
27|P 2 A A|P -2a 2|cab
27|P B 2 B|P -2b -2b|bca
28|P M A 2|P 2 -2a|
28|P B M 2|P 2 -2b|ba-c
28|P 2 M B|P -2b 2|cab
28|P 2 C M|P -2c 2|-cba
28|P C 2 M|P -2c -2c|bca
28|P M 2 A|P -2a -2a|a-cb
29|P C A 21|P 2c -2ac|
29|P B C 21|P 2c -2b|ba-c
29|P 21 A B|P -2b 2a|cab
29|P 21 C A|P -2ac 2a|-cba
29|P C 21 B|P -2bc -2c|bca
29|P B 21 A|P -2a -2ab|a-cb
30|P N C 2|P 2 -2bc|
30|P C N 2|P 2 -2ac|ba-c
30|P 2 N A|P -2ac 2|cab
30|P 2 A N|P -2ab 2|-cba
30|P B 2 N|P -2ab -2ab|bca
30|P N 2 B|P -2bc -2bc|a-cb
31|P M N 21|P 2ac -2|
31|P N M 21|P 2bc -2bc|ba-c
31|P 21 M N|P -2ab 2ab|cab
31|P 21 N M|P -2 2ac|-cba
31|P N 21 M|P -2 -2bc|bca
31|P M 21 N|P -2ab -2|a-cb
32|P B A 2|P 2 -2ab|
32|P 2 C B|P -2bc 2|cab
32|P C 2 A|P -2ac -2ac|bca
33|P N A 21|P 2c -2n|
33|P B N 21|P 2c -2ab|ba-c
33|P 21 N B|P -2bc 2a|cab
33|P 21 C N|P -2n 2a|-cba
33|P C 21 N|P -2n -2ac|bca
33|P N 21 A|P -2ac -2n|a-cb
34|P N N 2|P 2 -2n|
34|P 2 N N|P -2n 2|cab
34|P N 2 N|P -2n -2n|bca
35|C M M 2|C 2 -2|
35|A 2 M M|A -2 2|cab
35|B M 2 M|B -2 -2|bca
36|C M C 21|C 2c -2|
36|C C M 21|C 2c -2c|ba-c
36|A 21 M A|A -2a 2a|cab
36|A 21 A M|A -2 2a|-cba
36|B B 21 M|B -2 -2b|bca
36|B M 21 B|B -2b -2|a-cb
37|C C C 2|C 2 -2c|
37|A 2 A A|A -2a 2|cab
37|B B 2 B|B -2b -2b|bca
38|A M M 2|A 2 -2|
38|B M M 2|B 2 -2|ba-c
38|B 2 M M|B -2 2|cab
38|C 2 M M|C -2 2|-cba
38|C M 2 M|C -2 -2|bca
38|A M 2 M|A -2 -2|a-cb
39|A B M 2|A 2 -2c|
39|B M A 2|B 2 -2c|ba-c
39|B 2 C M|B -2c 2|cab
39|C 2 M B|C -2b 2|-cba
39|C M 2 A|C -2b -2b|bca
39|A C 2 M|A -2c -2c|a-cb
40|A M A 2|A 2 -2a|
40|B B M 2|B 2 -2b|ba-c
40|B 2 M B|B -2b 2|cab
40|C 2 C M|C -2c 2|-cba
40|C C 2 M|C -2c -2c|bca
40|A M 2 A|A -2a -2a|a-cb
41|A B A 2|A 2 -2ac|
41|B B A 2|B 2 -2bc|ba-c
41|B 2 C B|B -2bc 2|cab
41|C 2 C B|C -2bc 2|-cba
41|C C 2 A|C -2bc -2bc|bca
41|A C 2 A|A -2ac -2ac|a-cb
42|F M M 2|F 2 -2|
42|F 2 M M|F -2 2|cab
42|F M 2 M|F -2 -2|bca
43|F D D 2|F 2 -2d|
43|F 2 D D|F -2d 2|cab
43|F D 2 D|F -2d -2d|bca
44|I M M 2|I 2 -2|
44|I 2 M M|I -2 2|cab
44|I M 2 M|I -2 -2|bca
45|I B A 2|I 2 -2c|
45|I 2 C B|I -2a 2|cab
45|I C 2 A|I -2b -2b|bca
46|I M A 2|I 2 -2a|
46|I B M 2|I 2 -2b|ba-c
46|I 2 M B|I -2b 2|cab
46|I 2 C M|I -2c 2|-cba
46|I C 2 M|I -2c -2c|bca
46|I M 2 A|I -2a -2a|a-cb
47|P M M M|-P 2 2|
48|P N N N:1|P 2 2 -1n|1
48|P N N N|-P 2ab 2bc|2
49|P C C M|-P 2 2c|
49|P M A A|-P 2a 2|cab
49|P B M B|-P 2b 2b|bca
50|P B A N:1|P 2 2 -1ab|1
50|P B A N|-P 2ab 2b|2
50|P N C B:1|P 2 2 -1bc|1cab
50|P N C B|-P 2b 2bc|2cab
50|P C N A:1|P 2 2 -1ac|1bca
50|P C N A|-P 2a 2c|2bca
51|P M M A|-P 2a 2a|
51|P M M B|-P 2b 2|ba-c
51|P B M M|-P 2 2b|cab
51|P C M M|-P 2c 2c|-cba
51|P M C M|-P 2c 2|bca
51|P M A M|-P 2 2a|a-cb
52|P N N A|-P 2a 2bc|
52|P N N B|-P 2b 2n|ba-c
52|P B N N|-P 2n 2b|cab
52|P C N N|-P 2ab 2c|-cba
52|P N C N|-P 2ab 2n|bca
52|P N A N|-P 2n 2bc|a-cb
53|P M N A|-P 2ac 2|
53|P N M B|-P 2bc 2bc|ba-c
53|P B M N|-P 2ab 2ab|cab
53|P C N M|-P 2 2ac|-cba
53|P N C M|-P 2 2bc|bca
53|P M A N|-P 2ab 2|a-cb
54|P C C A|-P 2a 2ac|
54|P C C B|-P 2b 2c|ba-c
54|P B A A|-P 2a 2b|cab
54|P C A A|-P 2ac 2c|-cba
54|P B C B|-P 2bc 2b|bca
54|P B A B|-P 2b 2ab|a-cb
55|P B A M|-P 2 2ab|
55|P M C B|-P 2bc 2|cab
55|P C M A|-P 2ac 2ac|bca
56|P C C N|-P 2ab 2ac|
56|P N A A|-P 2ac 2bc|cab
56|P B N B|-P 2bc 2ab|bca
57|P B C M|-P 2c 2b|
57|P C A M|-P 2c 2ac|ba-c
57|P M C A|-P 2ac 2a|cab
57|P M A B|-P 2b 2a|-cba
57|P B M A|-P 2a 2ab|bca
57|P C M B|-P 2bc 2c|a-cb
58|P N N M|-P 2 2n|
58|P M N N|-P 2n 2|cab
58|P N M N|-P 2n 2n|bca
59|P M M N:1|P 2 2ab -1ab|1
59|P M M N|-P 2ab 2a|2
59|P N M M:1|P 2bc 2 -1bc|1cab
59|P N M M|-P 2c 2bc|2cab
59|P M N M:1|P 2ac 2ac -1ac|1bca
59|P M N M|-P 2c 2a|2bca
60|P B C N|-P 2n 2ab|
60|P C A N|-P 2n 2c|ba-c
60|P N C A|-P 2a 2n|cab
60|P N A B|-P 2bc 2n|-cba
60|P B N A|-P 2ac 2b|bca
60|P C N B|-P 2b 2ac|a-cb
61|P B C A|-P 2ac 2ab|
61|P C A B|-P 2bc 2ac|ba-c
62|P N M A|-P 2ac 2n|
62|P M N B|-P 2bc 2a|ba-c
62|P M N B:1|P 2ac 2ab -1ab|
62|P B N M|-P 2c 2ab|cab
62|P B N M:1|P 2c 2n -1c|
62|P C M N|-P 2n 2ac|-cba
62|P M C N|-P 2n 2a|bca
62|P M C N:1|P 2bc 2a -1a|
62|P N A M|-P 2c 2n|a-cb
63|C M C M|-C 2c 2|
63|C C M M|-C 2c 2c|ba-c
63|A M M A|-A 2a 2a|cab
63|A M A M|-A 2 2a|-cba
63|B B M M|-B 2 2b|bca
63|B M M B|-B 2b 2|a-cb
63|B M M B:1|B 2ab 2c -1ac|
64|C M C A|-C 2bc 2|
64|C C M B|-C 2bc 2bc|ba-c
64|C C M B:1|C 2bc 2n -1ab|
64|A B M A|-A 2ac 2ac|cab
64|A C A M|-A 2 2ac|-cba
64|B B C M|-B 2 2bc|bca
64|B M A B|-B 2bc 2|a-cb
65|C M M M|-C 2 2|
65|A M M M|-A 2 2|cab
65|B M M M|-B 2 2|bca
66|C C C M|-C 2 2c|
66|A M A A|-A 2a 2|cab
66|B A M B|-B 2b 2b|bca
67|C M M A|-C 2b 2|
67|C M M B|-C 2b 2b|ba-c
67|A B M M|-A 2c 2c|cab
67|A C M M|-A 2 2c|-cba
67|B M C M|-B 2 2c|bca
67|B M A M|-B 2c 2|a-cb
68|C C C A:1|C 2 2 -1bc|1
68|C C C A|-C 2b 2bc|2
68|C C C B:1|C 2 2 -1bc|1ba-c
68|C C C B|-C 2b 2c|2ba-c
68|A B A A:1|A 2 2 -1ac|1cab
68|A B A A|-A 2a 2c|2cab
68|A C A A:1|A 2 2 -1ac|1-cba
68|A C A A|-A 2ac 2c|2-cba
68|B B C B:1|B 2 2 -1bc|1bca
68|B B C B|-B 2bc 2b|2bca
68|B B A B:1|B 2 2 -1bc|1a-cb
68|B B A B|-B 2b 2bc|2a-cb
69|F M M M|-F 2 2|
70|F D D D:1|F 2 2 -1d|1
70|F D D D|-F 2uv 2vw|2
71|I M M M|-I 2 2|
72|I B A M|-I 2 2c|
72|I M C B|-I 2a 2|cab
72|I C M A:1|I 2 2 -1b|
72|I C M A|-I 2b 2b|bca
73|I B C A|-I 2b 2c|
73|I C A B|-I 2a 2b|ba-c
74|I M M A|-I 2b 2|
74|I M M B|-I 2a 2a|ba-c
74|I B M M|-I 2c 2c|cab
74|I C M M|-I 2 2b|-cba
74|I M C M|-I 2 2a|bca
74|I M A M|-I 2c 2|a-cb
75|P 4|P 4|
76|P 41|P 4w|
77|P 42|P 4c|
78|P 43|P 4cw|
79|I 4|I 4|
80|I 41|I 4bw|
81|P -4|P -4|
82|I -4|I -4|
83|P 4/M|-P 4|
84|P 42/M|-P 4c|
85|P 4/N:1|P 4ab -1ab|1
85|P 4/N|-P 4a|2
86|P 42/N:1|P 4n -1n|1
86|P 42/N|-P 4bc|2
87|I 4/M|-I 4|
88|I 41/A:1|I 4bw -1bw|1
88|I 41/A|-I 4ad|2
89|P 4 2 2|P 4 2|
90|P 4 21 2|P 4ab 2ab|
90|C 4 2 21|C 4b 2|
91|P 41 2 2|P 4w 2c|
92|P 41 21 2|P 4abw 2nw|
93|P 42 2 2|P 4c 2|
94|P 42 21 2|P 4n 2n|
95|P 43 2 2|P 4cw 2c|
96|P 43 21 2|P 4nw 2abw|
97|I 4 2 2|I 4 2|
98|I 41 2 2|I 4bw 2bw|
99|P 4 M M|P 4 -2|
100|P 4 B M|P 4 -2ab|
101|P 42 C M|P 4c -2c|
102|P 42 N M|P 4n -2n|
103|P 4 C C|P 4 -2c|
104|P 4 N C|P 4 -2n|
105|P 42 M C|P 4c -2|
106|P 42 B C|P 4c -2ab|
107|I 4 M M|I 4 -2|
108|I 4 C M|I 4 -2c|
109|I 41 M D|I 4bw -2|
110|I 41 C D|I 4bw -2c|
111|P -4 2 M|P -4 2|
112|P -4 2 C|P -4 2c|
113|P -4 21 M|P -4 2ab|
114|P -4 21 C|P -4 2n|
115|P -4 M 2|P -4 -2|
116|P -4 C 2|P -4 -2c|
117|P -4 B 2|P -4 -2ab|
117|C -4 B 2|C -4 2b|
118|P -4 N 2|P -4 -2n|
119|I -4 M 2|I -4 -2|
120|I -4 C 2|I -4 -2c|
121|I -4 2 M|I -4 2|
122|I -4 2 D|I -4 2bw|
122|F -4 D 2|F -4 -2cd|
123|P 4/M M M|-P 4 2|
124|P 4/M C C|-P 4 2c|
125|P 4/N B M:1|P 4 2 -1ab|1
125|P 4/N B M|-P 4a 2b|2
126|P 4/N N C:1|P 4 2 -1n|1
126|P 4/N N C|-P 4a 2bc|2
127|P 4/M B M|-P 4 2ab|
128|P 4/M N C|-P 4 2n|
129|P 4/N M M:1|P 4ab 2ab -1ab|1
129|P 4/N M M|-P 4a 2a|2
130|P 4/N C C:1|P 4ab 2n -1ab|1
130|P 4/N C C|-P 4a 2ac|2
131|P 42/M M C|-P 4c 2|
132|P 42/M C M|-P 4c 2c|
133|P 42/N B C:1|P 4n 2c -1n|1
133|P 42/N B C|-P 4ac 2b|2
134|P 42/N N M:1|P 4n 2 -1n|1
134|P 42/N N M|-P 4ac 2bc|2
135|P 42/M B C|-P 4c 2ab|
136|P 42/M N M|-P 4n 2n|
137|P 42/N M C:1|P 4n 2n -1n|1
137|P 42/N M C|-P 4ac 2a|2
138|P 42/N C M:1|P 4n 2ab -1n|1
138|P 42/N C M|-P 4ac 2ac|2
139|I 4/M M M|-I 4 2|
139|F 4/M M M|-F 4 2|
140|I 4/M C M|-I 4 2c|
141|I 41/A M D:1|I 4bw 2bw -1bw|1
141|I 41/A M D|-I 4bd 2|2
142|I 41/A C D:1|I 4bw 2aw -1bw|1
142|I 41/A C D|-I 4bd 2c|2
143|P 3|P 3|
144|P 31|P 31|
145|P 32|P 32|
146|R 3|R 3|H
146|R 3:R|P 3*|R
147|P -3|-P 3|
148|R -3|-R 3|H
148|R -3:R|-P 3*|R
149|P 3 1 2|P 3 2|
150|P 3 2 1|P 3 2"|
151|P 31 1 2|P 31 2c (0 0 1)|
152|P 31 2 1|P 31 2"|
153|P 32 1 2|P 32 2c (0 0 -1)|
154|P 32 2 1|P 32 2"|
155|R 3 2|R 3 2"|H
155|R 3 2:R|P 3* 2|R
156|P 3 M 1|P 3 -2"|
157|P 3 1 M|P 3 -2|
158|P 3 C 1|P 3 -2"c|
159|P 3 1 C|P 3 -2c|
160|R 3 M|R 3 -2"|H
160|R 3 M:R|P 3* -2|R
161|R 3 C|R 3 -2"c|H
161|R 3 C:R|P 3* -2n|R
162|P -3 1 M|-P 3 2|
163|P -3 1 C|-P 3 2c|
164|P -3 M 1|-P 3 2"|
165|P -3 C 1|-P 3 2"c|
166|R -3 M|-R 3 2"|H
166|R -3 M:R|-P 3* 2|R
167|R -3 C|-R 3 2"c|H
167|R -3 C:R|-P 3* 2n|R
168|P 6|P 6|
169|P 61|P 61|
170|P 65|P 65|
171|P 62|P 62|
172|P 64|P 64|
173|P 63|P 6c|
174|P -6|P -6|
175|P 6/M|-P 6|
176|P 63/M|-P 6c|
177|P 6 2 2|P 6 2|
178|P 61 2 2|P 61 2 (0 0 -1)|
179|P 65 2 2|P 65 2 (0 0 1)|
180|P 62 2 2|P 62 2c (0 0 1)|
181|P 64 2 2|P 64 2c (0 0 -1)|
182|P 63 2 2|P 6c 2c|
183|P 6 M M|P 6 -2|
184|P 6 C C|P 6 -2c|
185|P 63 C M|P 6c -2|
186|P 63 M C|P 6c -2c|
187|P -6 M 2|P -6 2|
188|P -6 C 2|P -6c 2|
189|P -6 2 M|P -6 -2|
190|P -6 2 C|P -6c -2c|
191|P 6/M M M|-P 6 2|
192|P 6/M C C|-P 6 2c|
193|P 63/M C M|-P 6c 2|
194|P 63/M M C|-P 6c 2c|
195|P 2 3|P 2 2 3|
196|F 2 3|F 2 2 3|
197|I 2 3|I 2 2 3|
198|P 21 3|P 2ac 2ab 3|
199|I 21 3|I 2b 2c 3|
200|P M -3|-P 2 2 3|
200|P M 3|-P 2 2 3|
201|P N -3:1|P 2 2 3 -1n|1
201|P N -3|-P 2ab 2bc 3|2
201|P N 3|-P 2ab 2bc 3|2
202|F M -3|-F 2 2 3|
202|F M 3|-F 2 2 3|
203|F D -3:1|F 2 2 3 -1d|1
203|F D -3|-F 2uv 2vw 3|2
203|F D 3|-F 2uv 2vw 3|2
204|I M -3|-I 2 2 3|
204|I M 3|-I 2 2 3|
205|P A -3|-P 2ac 2ab 3|
205|P A 3|-P 2ac 2ab 3|
206|I A -3|-I 2b 2c 3|
206|I A 3|-I 2b 2c 3|
207|P 4 3 2|P 4 2 3|
208|P 42 3 2|P 4n 2 3|
209|F 4 3 2|F 4 2 3|
210|F 41 3 2|F 4d 2 3|
211|I 4 3 2|I 4 2 3|
212|P 43 3 2|P 4acd 2ab 3|
213|P 41 3 2|P 4bd 2ab 3|
214|I 41 3 2|I 4bd 2c 3|
215|P -4 3 M|P -4 2 3|
216|F -4 3 M|F -4 2 3|
217|I -4 3 M|I -4 2 3|
218|P -4 3 N|P -4n 2 3|
219|F -4 3 C|F -4c 2 3|
220|I -4 3 D|I -4bd 2c 3|
221|P M -3 M|-P 4 2 3|
221|P M 3 M|-P 4 2 3|
222|P N -3 N:1|P 4 2 3 -1n|1
222|P N -3 N|-P 4a 2bc 3|2
222|P N 3 N|-P 4a 2bc 3|2
223|P M -3 N|-P 4n 2 3|
223|P M 3 N|-P 4n 2 3|
224|P N -3 M:1|P 4n 2 3 -1n|1
224|P N -3 M|-P 4bc 2bc 3|2
224|P N 3 M|-P 4bc 2bc 3|2
225|F M -3 M|-F 4 2 3|
225|F M 3 M|-F 4 2 3|
226|F M -3 C|-F 4c 2 3|
226|F M 3 C|-F 4c 2 3|
227|F D -3 M:1|F 4d 2 3 -1d|1
227|F D -3 M|-F 4vw 2vw 3|2
227|F D 3 M|-F 4vw 2vw 3|2
228|F D -3 C:1|F 4d 2 3 -1cd|1
228|F D -3 C|-F 4cvw 2vw 3|2
228|F D 3 C|-F 4cvw 2vw 3|2
229|I M -3 M|-I 4 2 3|
229|I M 3 M|-I 4 2 3|
230|I A -3 D|-I 4bd 2c 3|
230|I A 3 D|-I 4bd 2c 3|
"""

# Settings read with the origin moved, and the shift (in 24ths) that takes the
# tabulated group onto the one the symbol yields.
SHIFTED = {"P N M 21": (0, 6, 0), "P 21 N M": (0, 0, 6), "P M 21 N": (6, 0, 0)}


def t24(t):
    """Translation of a cctbx operator in 24ths, reduced into 0..23."""
    den = t.den()
    out = []
    for v in t.num():
        assert (24 * v) % den == 0, "translation not in 24ths"
        out.append((24 * v // den) % 24)
    return tuple(out)


def describe(group):
    ltr = sorted({t24(v) for v in group.ltr()})
    reps = set()
    for op in group.all_ops():
        r = tuple(op.r().num())
        assert op.r().den() == 1
        t = t24(op.t())
        best = min(tuple((t[k] + l[k]) % 24 for k in range(3)) for l in ltr)
        reps.add(r + best)
    return ltr, sorted(reps)


def fmt(ltr, reps):
    lt = ";".join(" ".join(str(v) for v in l) for l in ltr)
    ops = ";".join(" ".join(str(v) for v in op) for op in reps)
    return f"{lt}|{ops}"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_path = os.path.join(root, "tests", "data", "symmetry_hms_reference.txt")
    lines = [
        "# Groups of the tabulated settings without origin or axes suffix, from cctbx",
        "# (scripts/gen_symmetry_hms_reference.py). One row a setting:",
        "# number|symbol|tag|lattice translations|operators modulo the lattice",
        "# translation t1 t2 t3 in 24ths; operator r11 r12 r13 r21 .. r33 t1 t2 t3.",
        "# Rows tagged SHIFT give the group of that symbol with its origin moved.",
    ]
    checked = 0
    for row in TABLE.strip().splitlines():
        num, hm, hall, tag = row.split("|")
        if ":" in hm:
            continue
        group = sgtbx.space_group(hall)
        assert sgtbx.space_group_type(group).number() == int(num), row
        try:
            hm_cctbx = hm + (":2" if tag.startswith("2") else "")
            info = sgtbx.space_group_info(hm_cctbx)
        except RuntimeError:
            info = None
        if info is not None:
            assert info.group() == group, f"cctbx reads {hm} otherwise than {hall}"
            checked += 1
        lines.append(f"{num}|{hm}|{tag}|{fmt(*describe(group))}")
        if hm in SHIFTED:
            s = SHIFTED[hm]
            cb = sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.tr_vec(s, 24)))
            lines.append(f"{num}|{hm}|SHIFT|{fmt(*describe(group.change_basis(cb)))}")
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(lines) - 5} rows written, {checked} checked against cctbx's own symbol reading",
          file=sys.stderr)


if __name__ == "__main__":
    main()
