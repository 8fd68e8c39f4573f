# The demo's version, for every build: what --version prints, and the name
# of each package.
set(SAND_VERSION 1.0.0)
