// Carving of the Contact rows.
