// Carving of the CallHistory rows.
