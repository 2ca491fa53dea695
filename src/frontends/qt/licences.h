// What the player answers to --licences: the licences of everything it and its card carry.
#pragma once

// Prints the list beside the player (a portable card's runtime) or the installed package's
// copyright file to standard output; 0 when one was found and printed, else 1 with a message.
int PrintLicences();
