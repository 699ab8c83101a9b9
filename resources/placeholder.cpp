// placeholder until this area's sources land
