! Single-crystal scans of three reflexions
! kinds 0, 1 and 2
FILE scan1.dat  (2 0 -1)
 scan header
  2  points
 --
 Scan type : 0
 --
 --
  10.0  20.0  30.0  40.0  2.00  0.01  -1.00
  2.000  0.000 -1.050   100   1000
   2000      0  -1000   100   3000
FILE scan2.dat  (1 1 0)
 scan header
  4  points
 --
 Scan type : 1
 --
 --
  10.0  20.0  30.0  40.0  1.00  1.00  0.00
  1000  2000  0  0  5
  1010  2005  0  0  0
  1020  2010  0  0  40
  1030  2015  0  0  9

FILE scan3.dat  (0 0 3)
 scan header
  150  points
 --
 Scan type : 2
 --
 --
  10.0  20.0  30.0  40.0  0.00  0.00  3.00
  500  1500  0  0  16
  501  1520  0  0  25
  502  1540  0  0  36
