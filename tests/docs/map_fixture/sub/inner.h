// A header the fixture map names by path, by bare name and as a module.
