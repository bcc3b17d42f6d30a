# Installing marvik-hid-tester and packaging it (filled in below).
