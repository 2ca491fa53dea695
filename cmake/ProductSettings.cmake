# What the product says of itself, the same for every build of it: its version, the maker's web
# address and the rights notice. Both the main build and the Windows player's own project read it.
set(TILVARO_VERSION "6.0" CACHE STRING "The player's version")
set(TILVARO_MAKER_WEB_ADDRESS "https://orvenda.example" CACHE STRING "The maker's web address")
set(TILVARO_RIGHTS_NOTICE "Copyright © 2024-2026 Orvenda" CACHE STRING "The rights notice")
