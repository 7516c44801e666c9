# (the Debian package of the core: below)
