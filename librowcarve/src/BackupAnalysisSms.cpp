// Carving of the Sms rows.
